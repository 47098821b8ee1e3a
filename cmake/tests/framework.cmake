quorvel_test(test_framework
  SOURCES
    tests/Application/VersionInformationTest.cpp
    tests/Utility/ConfigurationManagerTest.cpp
    tests/Utility/ApplicationDataFolderManagerTest.cpp
    tests/Utility/FrameworkChildProcess.cpp
  LIBRARIES torvex_framework
  LABELS framework)
