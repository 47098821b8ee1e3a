#!/usr/bin/env bash
# Installs what is missing, builds the tool and runs it on the bundled example.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/bootstrap.sh
cmake -S . -B build -G Ninja >/dev/null
cmake --build build --target quorvel
./build/quorvel --version
