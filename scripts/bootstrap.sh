#!/usr/bin/env bash
# Installs every Debian package the project needs. Idempotent: the package index is
# refreshed only when something is missing.
#   scripts/bootstrap.sh --windows   also the Windows cross toolchain and the cross-built libraries
#                                    (scripts/windows-dependencies.sh; prints their prefix last)
set -euo pipefail
windows=0
case "${1:-}" in
  "") ;;
  --windows) windows=1 ;;
  *) echo "usage: $0 [--windows]" >&2; exit 2 ;;
esac

packages=(
  build-essential cmake ninja-build pkg-config ccache
  libboost-system-dev libboost-filesystem-dev libboost-thread-dev libboost-date-time-dev
  libssl-dev openssl
  zlib1g-dev libminizip-dev nlohmann-json3-dev
  libgtest-dev libgmock-dev libbenchmark-dev libspdlog-dev
  unzip zip python3 binutils
  dpkg-dev lintian man-db
  clang libclang-rt-14-dev python3-cryptography locales
)
# The Windows release: the MSI (wixl, msitools) and Authenticode signatures (osslsigncode). Named
# here, not in windows-dependencies.sh, whose text keys the cached cross-built libraries.
if [ "$windows" -eq 1 ]; then packages+=(wixl msitools osslsigncode); fi

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -gt 0 ]; then
  sudo_cmd=()
  if [ "$(id -u)" -ne 0 ]; then sudo_cmd=(sudo); fi
  echo "Installing: ${missing[*]}" >&2
  "${sudo_cmd[@]}" apt-get update -qq
  DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}" >&2
fi

if [ "$windows" -eq 1 ]; then
  exec "$(dirname "$0")/windows-dependencies.sh"
fi
