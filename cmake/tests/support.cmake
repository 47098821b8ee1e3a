# Helpers every test area shares: temporary folders, environment variables, whole files and child
# processes. quorvel_test links it into each test executable.
add_library(quorvel_test_support STATIC
  tests/Support/BuildFile.cpp
  tests/Support/FileContents.cpp
  tests/Support/ProgramLogFolder${QUORVEL_PLATFORM}.cpp
  tests/Support/RunChild${QUORVEL_PLATFORM}.cpp
  tests/Support/ScopedEnvironment.cpp
  tests/Support/SetEnvironment${QUORVEL_PLATFORM}.cpp
  tests/Support/TestFolder.cpp)
if(NOT WIN32)
  # The Linux runner's pipes; the Windows one makes its own with CreatePipe.
  target_sources(quorvel_test_support PRIVATE tests/Support/Pipe.cpp)
endif()
quorvel_target(quorvel_test_support)
target_include_directories(quorvel_test_support PUBLIC ${PROJECT_SOURCE_DIR}/tests)
target_link_libraries(quorvel_test_support PUBLIC torvex_core Boost::filesystem)
if(WIN32)
  # The special folders.
  target_link_libraries(quorvel_test_support PUBLIC shell32 ole32)
endif()

# The runner itself, with a small child that reports what it was given.
add_executable(torvex_run_child_program tests/Support/RunChildProgram.cpp)
quorvel_target(torvex_run_child_program)
quorvel_test(test_support
  SOURCES tests/Support/RunChildTest.cpp
  LABELS support)
quorvel_test_paths(test_support SOURCES tests/Support/RunChildTest.cpp
  DEFINITIONS QUORVEL_RUN_CHILD_PROGRAM="$<TARGET_FILE_NAME:torvex_run_child_program>")
add_dependencies(test_support torvex_run_child_program)
