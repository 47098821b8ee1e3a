# Foundation tests. Threaded tests carry "Threaded" in their names; the ThreadSanitizer build runs
# them as their own CTest entry labelled "threads".

# Prints from singleton destructors that run after main has returned.
add_executable(core_singleton_exit_helper tests/Core/SingletonExitOrderHelper.cpp)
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
      tests/Core/Base64Test.cpp
      tests/Core/BinaryFileWindowsTest.cpp
      tests/Core/ExceptionTest.cpp
      tests/Core/ExceptionTestSupportWindows.cpp
      tests/Core/HandleWindowsTest.cpp
      tests/Core/ModuleAddressMapTest.cpp
      tests/Core/OutsideTextTest.cpp
      tests/Core/PasswordLineTest.cpp
      tests/Core/PreservedBytesTest.cpp
      tests/Core/SimpleBufferTest.cpp
      tests/Core/SingletonTest.cpp
      tests/Core/StackTraceWindowsTest.cpp
      tests/Core/StringConversionWindowsTest.cpp
      tests/Core/TimeFormattingTest.cpp
      tests/Core/WindowsDeviceNameTest.cpp
      tests/Core/WipedStringTest.cpp
    LIBRARIES torvex_core
    LABELS core)
  add_dependencies(test_core core_singleton_exit_helper)
  quorvel_test_paths(test_core SOURCES tests/Core/SingletonTest.cpp
    DEFINITIONS QUORVEL_SINGLETON_EXIT_HELPER="$<TARGET_FILE_NAME:core_singleton_exit_helper>")
  # The traces' offsets are checked with mingw's addr2line on the build machine, which starts
  # the child under Wine itself.
  add_executable(core_stack_trace_child tests/Core/StackTraceChildProgram.cpp)
  quorvel_target(core_stack_trace_child)
  target_link_libraries(core_stack_trace_child PRIVATE torvex_core)
  add_test(NAME windows_stack_trace_addr2line
    COMMAND bash ${PROJECT_SOURCE_DIR}/scripts/ci/windows-stack-trace.sh $<TARGET_FILE:core_stack_trace_child>)
  set_tests_properties(windows_stack_trace_addr2line PROPERTIES LABELS core)
  return()
endif()


# Loaded by the stack-trace tests after the generator exists.
add_library(core_stack_trace_module MODULE tests/Core/StackTraceTestModule.cpp)
quorvel_target(core_stack_trace_module)

quorvel_test(test_core
  SOURCES
    tests/Threading/MutexTest.cpp
    tests/Core/Base64Test.cpp
    tests/Core/BinaryFileTest.cpp
    tests/Core/ExceptionTest.cpp
    tests/Core/ExceptionTestSupportPosix.cpp
    tests/Core/FileTrustPosixTest.cpp
    tests/Core/ModuleAddressMapTest.cpp
    tests/Core/OutsideTextTest.cpp
    tests/Core/PasswordLineTest.cpp
    tests/Core/SimpleBufferTest.cpp
    tests/Core/SingletonTest.cpp
    tests/Core/StackTraceTest.cpp
    tests/Core/PreservedBytesTest.cpp
    tests/Core/StringConversionTest.cpp
    tests/Core/WindowsDeviceNameTest.cpp
    tests/Core/WipedStringTest.cpp
    tests/Core/TimeFormattingTest.cpp
  LIBRARIES torvex_core
  LABELS core)
add_dependencies(test_core core_singleton_exit_helper core_stack_trace_module)
quorvel_test_paths(test_core SOURCES tests/Core/SingletonTest.cpp
  DEFINITIONS QUORVEL_SINGLETON_EXIT_HELPER="$<TARGET_FILE_NAME:core_singleton_exit_helper>")
quorvel_test_paths(test_core SOURCES tests/Core/StackTraceTest.cpp
  DEFINITIONS QUORVEL_STACK_TRACE_MODULE="$<TARGET_FILE_NAME:core_stack_trace_module>")

# The temporary file of the atomic writer: removed on an interruption (each in a child process),
# named to fit beside any target; only a regular file or nothing is replaced.
quorvel_test(test_core_atomic_file_writer
  SOURCES
    tests/Core/AtomicFileWriterPosixTest.cpp
  LIBRARIES torvex_core
  LABELS core)

if(QUORVEL_TSAN)
  add_test(NAME test_core_threaded COMMAND test_core --gtest_filter=*Threaded*)
  set_tests_properties(test_core_threaded PROPERTIES LABELS "core;threads")
  quorvel_thread_test_executable(test_core)
endif()
