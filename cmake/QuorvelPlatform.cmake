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

# Tests that cannot run on Windows as they stand: CTest shows them as not run (disabled).
#   quorvel_skip_on_windows("why" Suite.Test ...)
function(quorvel_skip_on_windows reason)
  if(NOT WIN32)
    return()
  endif()
  set(file "${PROJECT_BINARY_DIR}/windows_skipped_tests.cmake")
  get_property(started GLOBAL PROPERTY QUORVEL_WINDOWS_SKIP_FILE_STARTED)
  if(NOT started)
    file(WRITE "${file}" "")
    set_property(GLOBAL PROPERTY QUORVEL_WINDOWS_SKIP_FILE_STARTED TRUE)
  endif()
  foreach(test IN LISTS ARGN)
    file(APPEND "${file}" "# ${reason}\nset_tests_properties(\"${test}\" PROPERTIES DISABLED TRUE)\n")
  endforeach()
endfunction()

if(WIN32)
  # FindBoost names Boost.Atomic as a dependency of Boost.Thread; on x86-64 every atomic the
  # thread library uses is lock-free and header-only, so the Windows prefix has no atomic library.
  add_library(Boost::atomic INTERFACE IMPORTED)

  # nlohmann/json is headers only: the Debian package's headers serve the Windows build too,
  # copied apart so that no other header of the build machine reaches the cross-compiler.
  set(quorvel_json_headers "${PROJECT_BINARY_DIR}/windows-json/include")
  file(COPY /usr/include/nlohmann DESTINATION "${quorvel_json_headers}")
  file(STRINGS /usr/include/nlohmann/detail/abi_macros.hpp quorvel_json_major
    REGEX "#define NLOHMANN_JSON_VERSION_MAJOR")
  file(WRITE "${CMAKE_FIND_PACKAGE_REDIRECTS_DIR}/nlohmann_json-config.cmake"
    "if(NOT TARGET nlohmann_json::nlohmann_json)\n"
    "  add_library(nlohmann_json::nlohmann_json INTERFACE IMPORTED)\n"
    "  set_target_properties(nlohmann_json::nlohmann_json PROPERTIES INTERFACE_INCLUDE_DIRECTORIES \"${quorvel_json_headers}\")\n"
    "endif()\n")
  string(REGEX REPLACE ".*MAJOR[ \t]+([0-9]+).*" "\\1" quorvel_json_major "${quorvel_json_major}")
  file(WRITE "${CMAKE_FIND_PACKAGE_REDIRECTS_DIR}/nlohmann_json-config-version.cmake"
    "set(PACKAGE_VERSION ${quorvel_json_major})\n"
    "set(PACKAGE_VERSION_COMPATIBLE TRUE)\n"
    "if(NOT PACKAGE_FIND_VERSION_MAJOR STREQUAL \"${quorvel_json_major}\")\n"
    "  set(PACKAGE_VERSION_COMPATIBLE FALSE)\n"
    "endif()\n")
endif()
