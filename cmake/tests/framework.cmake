quorvel_test(test_framework
  SOURCES
    tests/Application/VersionInformationTest.cpp
    tests/Utility/ConfigurationManagerTest.cpp
  LIBRARIES torvex_framework
  LABELS framework)
