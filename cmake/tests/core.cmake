quorvel_test(test_core
  SOURCES
    tests/Utility/ExceptionTest.cpp
  LIBRARIES torvex_core
  LABELS core)
