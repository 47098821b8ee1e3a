# Foundation tests. Threaded tests carry "Threaded" in their names; the ThreadSanitizer build runs
# them as their own CTest entry labelled "threads".

# Prints from singleton destructors that run after main has returned.
add_executable(core_singleton_exit_helper tests/Utility/SingletonExitOrderHelper.cpp)
quorvel_target(core_singleton_exit_helper)
target_link_libraries(core_singleton_exit_helper PRIVATE torvex_core)

if(WIN32)
  # The Windows build: platform-neutral tests and the Windows forms of the file and text layers.
  # Left out: the Linux forms of StackTraceTest (ELF objects, signals), BinaryFileTest (flock,
  # modes) and StringConversionTest (locales, child processes), whose Windows forms are
  # StackTraceWindowsTest, BinaryFileWindowsTest and StringConversionWindowsTest.
  quorvel_test(test_core
    SOURCES
      tests/Threading/MutexTest.cpp
      tests/Utility/Base64Test.cpp
      tests/Utility/BinaryFileWindowsTest.cpp
      tests/Utility/ExceptionTest.cpp
      tests/Utility/ExceptionTestSupportWindows.cpp
      tests/Utility/HandleWindowsTest.cpp
      tests/Utility/ModuleAddressMapTest.cpp
      tests/Utility/OutsideTextTest.cpp
      tests/Utility/PasswordLineTest.cpp
      tests/Utility/PreservedBytesTest.cpp
      tests/Utility/SimpleBufferTest.cpp
      tests/Utility/SingletonTest.cpp
      tests/Utility/StackTraceWindowsTest.cpp
      tests/Utility/StringConversionWindowsTest.cpp
      tests/Utility/TimeFormattingTest.cpp
      tests/Utility/WindowsDeviceNameTest.cpp
      tests/Utility/WipedStringTest.cpp
    LIBRARIES torvex_core
    LABELS core)
  add_dependencies(test_core core_singleton_exit_helper)
  quorvel_test_paths(test_core SOURCES tests/Utility/SingletonTest.cpp
    DEFINITIONS QUORVEL_SINGLETON_EXIT_HELPER="$<TARGET_FILE_NAME:core_singleton_exit_helper>")
  # The traces' offsets are checked with mingw's addr2line on the build machine, which starts
  # the child under Wine itself.
  add_executable(core_stack_trace_child tests/Utility/StackTraceChildProgram.cpp)
  quorvel_target(core_stack_trace_child)
  target_link_libraries(core_stack_trace_child PRIVATE torvex_core)
  add_test(NAME windows_stack_trace_addr2line
    COMMAND bash ${PROJECT_SOURCE_DIR}/scripts/windows-stack-trace.sh $<TARGET_FILE:core_stack_trace_child>)
  set_tests_properties(windows_stack_trace_addr2line PROPERTIES LABELS core)
  return()
endif()


# Loaded by the stack-trace tests after the generator exists.
add_library(core_stack_trace_module MODULE tests/Utility/StackTraceTestModule.cpp)
quorvel_target(core_stack_trace_module)

quorvel_test(test_core
  SOURCES
    tests/Threading/MutexTest.cpp
    tests/Utility/Base64Test.cpp
    tests/Utility/BinaryFileTest.cpp
    tests/Utility/ExceptionTest.cpp
    tests/Utility/ExceptionTestSupportPosix.cpp
    tests/Utility/FileTrustPosixTest.cpp
    tests/Utility/ModuleAddressMapTest.cpp
    tests/Utility/OutsideTextTest.cpp
    tests/Utility/PasswordLineTest.cpp
    tests/Utility/SimpleBufferTest.cpp
    tests/Utility/SingletonTest.cpp
    tests/Utility/StackTraceTest.cpp
    tests/Utility/PreservedBytesTest.cpp
    tests/Utility/StringConversionTest.cpp
    tests/Utility/WindowsDeviceNameTest.cpp
    tests/Utility/WipedStringTest.cpp
    tests/Utility/TimeFormattingTest.cpp
  LIBRARIES torvex_core
  LABELS core)
add_dependencies(test_core core_singleton_exit_helper core_stack_trace_module)
quorvel_test_paths(test_core SOURCES tests/Utility/SingletonTest.cpp
  DEFINITIONS QUORVEL_SINGLETON_EXIT_HELPER="$<TARGET_FILE_NAME:core_singleton_exit_helper>")
quorvel_test_paths(test_core SOURCES tests/Utility/StackTraceTest.cpp
  DEFINITIONS QUORVEL_STACK_TRACE_MODULE="$<TARGET_FILE_NAME:core_stack_trace_module>")

if(QUORVEL_TSAN)
  add_test(NAME test_core_threaded COMMAND test_core --gtest_filter=*Threaded*)
  set_tests_properties(test_core_threaded PROPERTIES LABELS "core;threads")
  quorvel_thread_test_executable(test_core)
endif()
