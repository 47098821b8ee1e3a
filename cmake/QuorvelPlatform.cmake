# The platform layer: files with the suffix QUORVEL_PLATFORM ("Posix" or "Windows") implement the
# shared interfaces; the target fragments name them through this variable.
if(WIN32)
  set(QUORVEL_PLATFORM Windows)
  # Windows 10 API, wide-character system calls, static Boost.Thread.
  add_compile_definitions(_WIN32_WINNT=0x0A00 WINVER=0x0A00 UNICODE _UNICODE WIN32_LEAN_AND_MEAN NOMINMAX
    BOOST_THREAD_USE_LIB)
  # One self-contained executable each: no DLL of the compiler or of the libraries beside it.
  add_link_options(-static -static-libgcc -static-libstdc++)
else()
  set(QUORVEL_PLATFORM Posix)
endif()
