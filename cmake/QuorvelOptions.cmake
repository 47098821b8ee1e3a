# Compiler settings shared by every target of ours.

set(QUORVEL_WARNINGS -Wall -Wextra -Wpedantic -Wshadow -Wnon-virtual-dtor -Wold-style-cast
    -Wcast-align -Woverloaded-virtual -Wconversion -Wsign-conversion -Wnull-dereference
    -Wdouble-promotion -Wformat=2)
if(QUORVEL_TSAN)
  # GCC's null-dereference findings follow its optimiser: at the -O1 of the race-checking tree it
  # reports well-known false ones. The optimised GCC tree checks this warning.
  list(REMOVE_ITEM QUORVEL_WARNINGS -Wnull-dereference)
endif()
if(QUORVEL_WERROR)
  list(APPEND QUORVEL_WARNINGS -Werror)
endif()

set(QUORVEL_SANITIZER_FLAGS "")
if(QUORVEL_FUZZ)
  # libFuzzer build: every target of ours carries the fuzzer's coverage hooks and both sanitizers;
  # only the fuzz targets (cmake/targets/fuzz.cmake) link the fuzzer's own main.
  if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    message(FATAL_ERROR "QUORVEL_FUZZ needs clang: -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++")
  endif()
  set(QUORVEL_SANITIZER_FLAGS -fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=undefined
      -fno-omit-frame-pointer)
elseif(QUORVEL_SANITIZE)
  set(QUORVEL_SANITIZER_FLAGS -fsanitize=address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer)
elseif(QUORVEL_TSAN)
  set(QUORVEL_SANITIZER_FLAGS -fsanitize=thread -fno-omit-frame-pointer)
endif()
if(QUORVEL_SANITIZER_FLAGS)
  add_compile_options(${QUORVEL_SANITIZER_FLAGS})
  add_link_options(${QUORVEL_SANITIZER_FLAGS})
endif()

# Frame pointers keep stack traces and crash reports useful in optimised builds.
add_compile_options(-fno-omit-frame-pointer)

# A validation is over in a few milliseconds, so the pages the loader maps, relocates and faults
# in at every start are a visible share of it. Each function and object gets a section of its
# own, and the programs drop the sections nothing reaches (quorvel_program below).
set(QUORVEL_PROGRAM_LINK_OPTIONS "")
if(NOT WIN32 AND NOT QUORVEL_SANITIZER_FLAGS)
  add_compile_options(-ffunction-sections -fdata-sections)
  list(APPEND QUORVEL_PROGRAM_LINK_OPTIONS -Wl,--gc-sections -Wl,--as-needed -Wl,-O1)
  include(CheckLinkerFlag)
  check_linker_flag(CXX "-Wl,-z,pack-relative-relocs" QUORVEL_LINKER_PACKS_RELOCATIONS)
  if(QUORVEL_LINKER_PACKS_RELOCATIONS)
    # Thousands of relative relocations (vtables, type information) in a few words each.
    list(APPEND QUORVEL_PROGRAM_LINK_OPTIONS -Wl,-z,pack-relative-relocs)
  endif()
endif()

# Our own targets: the warnings (errors with QUORVEL_WERROR), the source root on the include path.
function(quorvel_target target)
  target_compile_options(${target} PRIVATE ${QUORVEL_WARNINGS})
  target_include_directories(${target} PUBLIC ${PROJECT_SOURCE_DIR}/src)
  target_compile_definitions(${target} PUBLIC BOOST_ALL_NO_LIB BOOST_FILESYSTEM_NO_DEPRECATED)
endfunction()

# A program we ship. Outside the sanitizer builds it carries its own copy of the C++ runtime: with
# Boost linked statically too, the dynamic loader has far fewer symbols to bind at every start,
# which is most of what a single validation costs besides the key derivation itself.
function(quorvel_program target)
  quorvel_target(${target})
  if(NOT QUORVEL_SANITIZER_FLAGS)
    target_link_options(${target} PRIVATE -static-libstdc++ -static-libgcc ${QUORVEL_PROGRAM_LINK_OPTIONS})
  endif()
endfunction()

# A test executable: GoogleTest main, CTest discovery, the named libraries and the shared test
# helpers (quorvel_test_support, declared in cmake/tests/support.cmake; linked by name, so the
# fragments may come in any order). Paths of the build reach a test through the environment
# (QUORVEL_BINARY_DIR) or, for the few sources that need a program's path, through
# quorvel_test_paths: a definition on every source would tie all of the target's compiler cache
# entries to the checkout's path.
function(quorvel_test name)
  cmake_parse_arguments(ARG "" "RESOURCE_LOCK" "SOURCES;LIBRARIES;LABELS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  quorvel_target(${name})
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/tests)
  if(QUORVEL_UNITY_TESTS)
    # Once the directory has given its sources their properties (quorvel_test_paths).
    cmake_language(EVAL CODE "cmake_language(DEFER CALL quorvel_combine_test_sources ${name})")
  endif()
  if(QUORVEL_UNITY_TESTS AND CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    # A fixture in an anonymous namespace reads to GCC as if declared in a header of the combined
    # source; and inlined across the test sources, copies of byte vectors draw GCC's well-known false
    # null-dereference findings. The library sources keep both warnings.
    target_compile_options(${name} PRIVATE -Wno-subobject-linkage -Wno-null-dereference)
  endif()
  target_link_libraries(${name} PRIVATE ${ARG_LIBRARIES} quorvel_test_support GTest::gtest GTest::gtest_main
      GTest::gmock)
  # One variable only: gtest_discover_tests splits property values at semicolons.
  if(WIN32)
    # Discovery runs the program under Wine, whose first start takes a while: CTest does it before
    # the tests (PRE_TEST), so the build itself never starts Wine and compiles on every core. Plain
    # names, as "GetParam() = ..." would carry characters Wine's console mangles.
    gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 300 NO_PRETTY_VALUES
        PROPERTIES ENVIRONMENT "QUORVEL_BINARY_DIR=${PROJECT_BINARY_DIR}")
  else()
    gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 PROPERTIES ENVIRONMENT "QUORVEL_BINARY_DIR=${PROJECT_BINARY_DIR}")
  endif()
  # For the same reason the labels (a list: "logging;threads") are set by a script that CTest runs
  # after it has read the discovered tests; passed above, every label after the first was lost.
  # A resource lock (RESOURCE_LOCK name) is set the same way.
  if(ARG_LABELS OR ARG_RESOURCE_LOCK)
    set(properties "")
    if(ARG_LABELS)
      string(APPEND properties " LABELS \"${ARG_LABELS}\"")
    endif()
    if(ARG_RESOURCE_LOCK)
      string(APPEND properties " RESOURCE_LOCK ${ARG_RESOURCE_LOCK}")
    endif()
    set(labels_file "${CMAKE_CURRENT_BINARY_DIR}/${name}_labels.cmake")
    file(WRITE "${labels_file}" "foreach(test IN LISTS ${name}_TESTS)\n"
        "  set_tests_properties(\"\${test}\" PROPERTIES${properties})\nendforeach()\n")
    set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES "${labels_file}")
  endif()
  if("threads" IN_LIST ARG_LABELS)
    quorvel_thread_test_executable(${name})
  endif()
endfunction()

# The test sources of one program compile a few at a time as one combined source: most of their
# compile time goes to the same GoogleTest, Boost and standard headers. CMake's own unity build
# includes each source by its absolute path, which would tie every compiler cache entry to the
# checkout's place; these combined sources include them by their path relative to the combined file.
# Sources with definitions of their own (quorvel_test_paths) or marked SKIP_UNITY_BUILD_INCLUSION
# compile alone.
function(quorvel_combine_test_sources target)
  get_target_property(sources ${target} SOURCES)
  set(folder "${CMAKE_CURRENT_BINARY_DIR}/combined/${target}")
  set(alone "")
  set(combined "")
  set(batch "")
  set(count 0)
  foreach(source IN LISTS sources)
    get_filename_component(path "${source}" ABSOLUTE BASE_DIR "${CMAKE_CURRENT_SOURCE_DIR}")
    get_source_file_property(definitions "${source}" COMPILE_DEFINITIONS)
    get_source_file_property(skip "${source}" SKIP_UNITY_BUILD_INCLUSION)
    if(NOT path MATCHES "\\.cpp$" OR definitions OR skip)
      list(APPEND alone "${source}")
      continue()
    endif()
    file(RELATIVE_PATH relative "${folder}" "${path}")
    string(APPEND batch "#include \"${relative}\"\n")
    math(EXPR count "${count} + 1")
    if(count EQUAL 8)
      list(LENGTH combined index)
      file(CONFIGURE OUTPUT "${folder}/combined_${index}.cpp" CONTENT "${batch}" @ONLY)
      list(APPEND combined "${folder}/combined_${index}.cpp")
      set(batch "")
      set(count 0)
    endif()
  endforeach()
  if(count GREATER 0)
    list(LENGTH combined index)
    file(CONFIGURE OUTPUT "${folder}/combined_${index}.cpp" CONTENT "${batch}" @ONLY)
    list(APPEND combined "${folder}/combined_${index}.cpp")
  endif()
  set_property(TARGET ${target} PROPERTY SOURCES ${alone} ${combined})
endfunction()

# quorvel_test_paths(target SOURCES file... DEFINITIONS NAME=value...): definitions that name paths of
# this build, given only to the sources that use them.
function(quorvel_test_paths target)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEFINITIONS" ${ARGN})
  set_property(SOURCE ${ARG_SOURCES} TARGET_DIRECTORY ${target} APPEND PROPERTY COMPILE_DEFINITIONS ${ARG_DEFINITIONS})
endfunction()

# Executables that hold tests labelled "threads": the ThreadSanitizer step builds only these
# (target quorvel_thread_tests), not the whole tree.
function(quorvel_thread_test_executable name)
  set_property(GLOBAL APPEND PROPERTY QUORVEL_THREAD_TEST_EXECUTABLES ${name})
endfunction()
