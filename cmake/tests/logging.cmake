quorvel_test(test_logging
  SOURCES
    tests/Utility/RedactPasswordsTest.cpp
  LIBRARIES torvex_logging
  LABELS logging)
