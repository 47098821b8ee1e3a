#!/usr/bin/env bash
# Runs a Windows program under Wine with a fixed prefix, no display and no Mono/Gecko set-up
# prompts; the Windows build's tests run through it (CMAKE_CROSSCOMPILING_EMULATOR).
#   QUORVEL_WINEPREFIX   the Wine prefix (default ~/.cache/quorvel/wine64); made on first use,
#                        reporting Windows 10.
set -euo pipefail
export WINEPREFIX=${QUORVEL_WINEPREFIX:-${XDG_CACHE_HOME:-$HOME/.cache}/quorvel/wine64}
export WINEDEBUG=${WINEDEBUG:--all}
# No debugger for a program that dies: winedbg would inherit the dying program's output handles and
# keep its caller reading (CTest waits for the end of a test's output) long after the exit code is known.
export WINEDLLOVERRIDES="mscoree,mshtml=;winedbg.exe=d"
export WINEARCH=win64
unset DISPLAY WAYLAND_DISPLAY
wine=${QUORVEL_WINE:-/usr/lib/wine/wine64}

if [ ! -f "$WINEPREFIX/.quorvel-ready" ]; then
  mkdir -p "$(dirname "$WINEPREFIX")"
  # Several tests may start at once on a new prefix: one makes it, the others wait.
  exec 8>"$WINEPREFIX.lock"
  flock 8
  if [ ! -f "$WINEPREFIX/.quorvel-ready" ]; then
    "$wine" wineboot -i >/dev/null 2>&1
    "$wine" winecfg -v win10 >/dev/null 2>&1
    /usr/lib/wine/wineserver -w
    touch "$WINEPREFIX/.quorvel-ready"
  fi
  flock -u 8
  exec 8>&-
fi
exec "$wine" "$@"
