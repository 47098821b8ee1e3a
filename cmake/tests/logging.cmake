# The platform's own ids and time zones for LogLinePrefixTest, and the log files' safety from links
# (on Windows NTFS links made the Windows way); on Linux also a write refused for a file size limit
# set in a child process. Left out on Windows: a Windows form of that refused write
# (no per-process file size limit).
set(quorvel_logging_platform_tests tests/Logging/LogLinePrefixTestSupport${QUORVEL_PLATFORM}.cpp)
if(WIN32)
  list(APPEND quorvel_logging_platform_tests tests/Logging/LogFileSafetyWindowsTest.cpp)
else()
  list(APPEND quorvel_logging_platform_tests tests/Logging/LogWriterClientFilePosixTest.cpp
    tests/Logging/LogFileSafetyPosixTest.cpp)
endif()
quorvel_test(test_logging
  SOURCES
    tests/Logging/RedactPasswordsTest.cpp
    tests/Logging/LogLinePrefixTest.cpp
    tests/Logging/LogProducerInternalTest.cpp
    tests/Logging/LoggerTest.cpp
    tests/Logging/LogWriterClientFileTest.cpp
    ${quorvel_logging_platform_tests}
  LIBRARIES torvex_logging
  LABELS logging)
quorvel_skip_on_windows("the failure is made by removing the log folder, which Windows refuses while the log file in it is open; folder permissions, the other way, are not enforced under Wine"
  LogProducerInternalTest.WriteFailureAfterSetUpReachesTheCaller)

# Many threads through one logger; run by the ThreadSanitizer step too.
quorvel_test(test_logging_threads
  SOURCES
    tests/Logging/LoggerLoadTest.cpp
  LIBRARIES torvex_logging
  LABELS logging threads)

# GCC 12 reports a false maybe-uninitialized inside libstdc++'s <regex> when sanitizers are on; the
# masking tests compare against the regex engine.
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  set_source_files_properties(tests/Logging/RedactPasswordsTest.cpp PROPERTIES COMPILE_OPTIONS -Wno-maybe-uninitialized)
endif()
