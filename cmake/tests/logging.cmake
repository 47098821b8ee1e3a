quorvel_test(test_logging
  SOURCES
    tests/Utility/RedactPasswordsTest.cpp
    tests/Utility/LogLinePrefixTest.cpp
  LIBRARIES torvex_logging
  LABELS logging)
