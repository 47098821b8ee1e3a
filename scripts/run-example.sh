#!/usr/bin/env bash
# Installs what is missing, builds the tool, makes the example files and validates them:
# a compliant file (exit code 0), a non-compliant one (1) and a wrong password (2).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/bootstrap.sh
cmake -S . -B build -G Ninja >/dev/null
cmake --build build --target quorvel quorvel-store
examples=$(scripts/make-examples.sh build/examples)
password=$(head -n 1 examples/password.txt)

status=0
run() {
  local expected=$1; shift
  echo "\$ quorvel $*"
  set +e
  printf '%s\n' "$password" | ./build/quorvel "$@"
  local actual=$?
  set -e
  echo "exit code $actual"
  echo
  [ "$actual" -eq "$expected" ] || { echo "expected exit code $expected" >&2; status=1; }
}

run 0 /validate -password-stdin "$examples/compliant.pfx"
run 0 /validate -password-stdin "$examples/compliant-3des.pfx"
run 1 /validate -password-stdin -explain "$examples/noncompliant.pfx"
echo "(wrong password)"
password="not-the-password" run 2 /validate -password-stdin "$examples/compliant.pfx"
exit $status
