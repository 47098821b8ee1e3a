quorvel_test(test_logging
  SOURCES
    tests/Utility/RedactPasswordsTest.cpp
    tests/Utility/LogLinePrefixTest.cpp
    tests/Utility/LogProducerInternalTest.cpp
    tests/Utility/LoggerTest.cpp
    tests/Utility/LogWriterClientFile/LogWriterClientFileTest.cpp
  LIBRARIES torvex_logging
  LABELS logging)
