if(WIN32)
  # Left out on Windows: LoggerTest, LoggerLoadTest, LogLinePrefixTest and LogWriterClientFileTest
  # set variables with setenv or start children with fork.
  quorvel_test(test_logging
    SOURCES
      tests/Utility/RedactPasswordsTest.cpp
      tests/Utility/LogProducerInternalTest.cpp
    LIBRARIES torvex_logging
    LABELS logging)
  quorvel_skip_on_windows("the write failure is made with a Linux device file"
    LogProducerInternalTest.WriteFailureAfterSetUpReachesTheCaller)
  quorvel_skip_on_windows("the reference std::wregex takes non-ASCII letters for word characters with MinGW's run-time; the masking keeps the ASCII class of the Linux build"
    RedactPasswordsTest.WideResultsEqualTheRegularExpressionOnRandomTexts)
  return()
endif()

quorvel_test(test_logging
  SOURCES
    tests/Utility/RedactPasswordsTest.cpp
    tests/Utility/LogLinePrefixTest.cpp
    tests/Utility/LogProducerInternalTest.cpp
    tests/Utility/LoggerTest.cpp
    tests/Utility/LogWriterClientFile/LogWriterClientFileTest.cpp
  LIBRARIES torvex_logging
  LABELS logging)

# Many threads through one logger; run by the ThreadSanitizer step too.
quorvel_test(test_logging_threads
  SOURCES
    tests/Utility/LoggerLoadTest.cpp
  LIBRARIES torvex_logging
  LABELS logging threads)

# GCC 12 reports a false maybe-uninitialized inside libstdc++'s <regex> when sanitizers are on; the
# masking tests compare against the regex engine.
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  set_source_files_properties(tests/Utility/RedactPasswordsTest.cpp PROPERTIES COMPILE_OPTIONS -Wno-maybe-uninitialized)
endif()
