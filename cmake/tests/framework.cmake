quorvel_test(test_framework
  SOURCES
    tests/Application/VersionInformationTest.cpp
  LIBRARIES torvex_framework
  LABELS framework)
