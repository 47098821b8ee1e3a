# Helpers every test area shares: temporary folders, environment variables, whole files and child
# processes. quorvel_test links it into each test executable.
add_library(quorvel_test_support STATIC
  tests/Support/FileContents.cpp
  tests/Support/Pipe.cpp
  tests/Support/RunChild.cpp
  tests/Support/ScopedEnvironment.cpp
  tests/Support/TestFolder.cpp)
quorvel_target(quorvel_test_support)
target_include_directories(quorvel_test_support PUBLIC ${PROJECT_SOURCE_DIR}/tests)
target_link_libraries(quorvel_test_support PUBLIC torvex_core Boost::filesystem)
