# Helpers every test area shares: temporary folders, environment variables, whole files and child
# processes. quorvel_test links it into each test executable.
add_library(quorvel_test_support STATIC
  tests/Support/FileContents.cpp
  tests/Support/ScopedEnvironment.cpp
  tests/Support/SetEnvironment${QUORVEL_PLATFORM}.cpp
  tests/Support/TestFolder.cpp)
if(NOT WIN32)
  # Child processes through fork and exec, with pipes for their standard streams.
  target_sources(quorvel_test_support PRIVATE tests/Support/Pipe.cpp tests/Support/RunChild.cpp)
endif()
quorvel_target(quorvel_test_support)
target_include_directories(quorvel_test_support PUBLIC ${PROJECT_SOURCE_DIR}/tests)
target_link_libraries(quorvel_test_support PUBLIC torvex_core Boost::filesystem)
