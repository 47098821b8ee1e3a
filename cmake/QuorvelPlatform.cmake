# The platform layer: files with the suffix QUORVEL_PLATFORM ("Posix" or "Windows") implement the
# shared interfaces; the target fragments name them through this variable.
if(WIN32)
  set(QUORVEL_PLATFORM Windows)
  # Windows 10 API, wide-character system calls, static Boost.Thread.
  # localtime_r and gmtime_r as on Linux (the value is the one winpthreads defines too).
  add_compile_definitions(_WIN32_WINNT=0x0A00 WINVER=0x0A00 UNICODE _UNICODE WIN32_LEAN_AND_MEAN NOMINMAX
    BOOST_THREAD_USE_LIB _POSIX_THREAD_SAFE_FUNCTIONS=200112L)
  # One self-contained executable each: no DLL of the compiler or of the libraries beside it.
  add_link_options(-static -static-libgcc -static-libstdc++)
else()
  set(QUORVEL_PLATFORM Posix)
endif()

if(WIN32)
  # FindBoost names Boost.Atomic as a dependency of Boost.Thread; on x86-64 every atomic the
  # thread library uses is lock-free and header-only, so the Windows prefix has no atomic library.
  add_library(Boost::atomic INTERFACE IMPORTED)
endif()
