# A program built on the application runner, run by the tests as a child process: one source for
# what both platforms do, one for the ways to die that only the platform has (and its entry point).
add_executable(torvex_runner_child
  tests/Application/RunnerChildProgram.cpp
  tests/Application/RunnerChildProgram${QUORVEL_PLATFORM}.cpp)
quorvel_target(torvex_runner_child)
target_link_libraries(torvex_runner_child PRIVATE torvex_application)
target_include_directories(torvex_runner_child PRIVATE ${PROJECT_SOURCE_DIR}/tests)
if(WIN32)
  target_link_options(torvex_runner_child PRIVATE -municode)
  # The Windows crash handlers, each way to die in a child process of its own. Left out: the
  # crash-handler and assertion tests of Linux that end processes by POSIX signals (fork, death
  # tests with KilledBySignal) or watch the fault signals' handler.
  quorvel_test(test_application
    SOURCES
      tests/Application/ChildRun.cpp
      tests/Application/ApplicationRunnerTest.cpp
      tests/Application/AssertionTest.cpp
      tests/Application/CrashHandlerHookWindows.cpp
      tests/Application/CrashHandlerInstallTest.cpp
      tests/Application/CrashHandlerWindowsTest.cpp
    LIBRARIES torvex_application
    LABELS application)
  target_include_directories(test_application PRIVATE ${OPENSSL_INCLUDE_DIR})
  quorvel_test_paths(test_application SOURCES tests/Application/CrashHandlerWindowsTest.cpp
    tests/Application/ApplicationRunnerTest.cpp
    DEFINITIONS TORVEX_RUNNER_CHILD="$<TARGET_FILE_NAME:torvex_runner_child>")
  add_dependencies(test_application torvex_runner_child)
  # The reports' frames resolved with mingw's addr2line on the build machine, which starts the
  # child under Wine itself.
  add_test(NAME windows_crash_trace_addr2line
    COMMAND bash ${PROJECT_SOURCE_DIR}/scripts/ci/windows-crash-trace.sh $<TARGET_FILE:torvex_runner_child>)
  set_tests_properties(windows_crash_trace_addr2line PROPERTIES LABELS application)
  return()
endif()

quorvel_test(test_application
  SOURCES
    tests/Application/ChildRun.cpp
    tests/Application/LogFolderEnvironment.cpp
    tests/Application/ApplicationRunnerTest.cpp
    tests/Application/AssertionTest.cpp
    tests/Application/AssertionPosixTest.cpp
    tests/Application/CrashHandlerHookPosix.cpp
    tests/Application/CrashHandlerInstallTest.cpp
    tests/Application/CrashHandlerInstallPosixTest.cpp
    tests/Application/CrashHandlerTest.cpp
    tests/Application/WindowsUnhandledExceptionHandlerTest.cpp
  LIBRARIES torvex_application
  LABELS application)
target_include_directories(test_application PRIVATE ${OPENSSL_INCLUDE_DIR})
quorvel_test_paths(test_application SOURCES tests/Application/CrashHandlerTest.cpp tests/Application/ApplicationRunnerTest.cpp
  DEFINITIONS TORVEX_RUNNER_CHILD="$<TARGET_FILE_NAME:torvex_runner_child>")
add_dependencies(test_application torvex_runner_child)
