# Cross-build for Windows x86-64 with Debian's mingw-w64 compilers (POSIX thread model: the
# win32 one has no std::mutex). QUORVEL_WINDOWS_PREFIX names the cross-built libraries made by
# scripts/windows-dependencies.sh; tests run through Wine (scripts/wine-run.sh).
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(CMAKE_SYSTEM_VERSION 10.0)

set(quorvel_mingw_host x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${quorvel_mingw_host}-gcc-posix)
set(CMAKE_CXX_COMPILER ${quorvel_mingw_host}-g++-posix)
set(CMAKE_RC_COMPILER ${quorvel_mingw_host}-windres)

# Try-compile projects see the prefix too.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES QUORVEL_WINDOWS_PREFIX)
if(NOT QUORVEL_WINDOWS_PREFIX AND DEFINED ENV{QUORVEL_WINDOWS_PREFIX})
  set(QUORVEL_WINDOWS_PREFIX "$ENV{QUORVEL_WINDOWS_PREFIX}")
endif()

set(CMAKE_FIND_ROOT_PATH /usr/${quorvel_mingw_host} ${QUORVEL_WINDOWS_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# pkg-config must not hand out the build machine's own libraries.
set(ENV{PKG_CONFIG_LIBDIR} "${QUORVEL_WINDOWS_PREFIX}/lib/pkgconfig")
set(ENV{PKG_CONFIG_PATH} "")

# Static libraries and a static run time: the program needs no DLL beside it.
set(OPENSSL_USE_STATIC_LIBS ON)
set(OPENSSL_ROOT_DIR "${QUORVEL_WINDOWS_PREFIX}")
set(BOOST_ROOT "${QUORVEL_WINDOWS_PREFIX}")
set(Boost_NO_SYSTEM_PATHS ON)
# FindBoost's header search would re-root the prefix below every find root.
set(Boost_INCLUDE_DIR "${QUORVEL_WINDOWS_PREFIX}/include" CACHE PATH "Boost headers of the Windows prefix")
set(Boost_USE_STATIC_RUNTIME ON)
set(ZLIB_USE_STATIC_LIBS ON)

get_filename_component(quorvel_source_root "${CMAKE_CURRENT_LIST_DIR}/../.." ABSOLUTE)
set(CMAKE_CROSSCOMPILING_EMULATOR "${quorvel_source_root}/scripts/wine-run.sh")
