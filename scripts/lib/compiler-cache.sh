# Sourced by the build scripts: every build tree, Linux and Windows, compiles through ccache. The
# cache lives outside the checkout, beside the Windows libraries, and is bounded in size; paths under
# the checkout are hashed relative to it, so another clone of the same sources hits the same entries.
#   QUORVEL_CCACHE_DIR    the cache (default: QUORVEL_WINDOWS_CACHE or /var/cache/quorvel, then /ccache)
#   QUORVEL_CCACHE_SIZE   its bound (default 8G)
#   QUORVEL_CCACHE=0      compile without it
# Sets compiler_cache_args: the CMake options that name the launcher (empty without ccache).
compiler_cache_args=()
if [ "${QUORVEL_CCACHE:-1}" != 0 ] && command -v ccache >/dev/null; then
  export CCACHE_DIR=${QUORVEL_CCACHE_DIR:-${QUORVEL_WINDOWS_CACHE:-/var/cache/quorvel}/ccache}
  export CCACHE_MAXSIZE=${QUORVEL_CCACHE_SIZE:-8G}
  export CCACHE_BASEDIR
  CCACHE_BASEDIR=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
  # The build folder's own path is not part of a compilation's identity.
  export CCACHE_NOHASHDIR=1
  # Key results on the compiler's own dependency list (every tree compiles with -MD): a miss then
  # costs one compilation, not a preprocessor run on top of it.
  export CCACHE_DEPEND=1
  if ! mkdir -p "$CCACHE_DIR" 2>/dev/null || [ ! -w "$CCACHE_DIR" ]; then
    sudo mkdir -p "$CCACHE_DIR"
    sudo chown "$(id -u):$(id -g)" "$CCACHE_DIR"
  fi
  compiler_cache_args=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
fi
