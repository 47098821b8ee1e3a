# Prints its own ApplicationInfo facts; the ApplicationInfo tests start it with known arguments.
add_executable(framework_application_info_probe tests/Utility/Framework/ApplicationInfoProbe.cpp)
quorvel_target(framework_application_info_probe)
target_link_libraries(framework_application_info_probe PRIVATE torvex_framework)

if(WIN32)
  # Left out on Windows: the Linux forms of the folder and process-facts tests (XDG variables,
  # user ids, /proc, posix_spawn), whose Windows forms are ApplicationDataFolderManagerWindowsTest
  # and ApplicationInfoWindowsTest, and OperatingSystemVersionWindowsTest, which reads Windows
  # version numbers through the Linux factory; OperatingSystemVersionFactoryWindowsTest is its
  # Windows form.
  quorvel_test(test_framework
    SOURCES
      tests/Utility/Framework/VersionInformationTest.cpp
      tests/Utility/Framework/ConfigurationManagerTest.cpp
      tests/Utility/Framework/ConfigurationManagerTestSupportWindows.cpp
      tests/Utility/Framework/ApplicationDataFolderManagerWindowsTest.cpp
      tests/Utility/Framework/ApplicationInfoWindowsTest.cpp
      tests/Utility/Framework/OperatingSystemVersionFactoryWindowsTest.cpp
      tests/Utility/Framework/StartupActionRegistryTest.cpp
    LIBRARIES torvex_framework
    LABELS framework)
  target_link_libraries(test_framework PRIVATE ole32 shell32)
  # The program's manifest: without it the system reports a compatibility version, not 10.0.
  target_sources(test_framework PRIVATE src/Quorvel/quorvel.rc)
  add_dependencies(test_framework framework_application_info_probe)
  quorvel_test_paths(test_framework SOURCES tests/Utility/Framework/ApplicationInfoWindowsTest.cpp
    DEFINITIONS FRAMEWORK_APPLICATION_INFO_PROBE="$<TARGET_FILE_NAME:framework_application_info_probe>")
  quorvel_test_paths(test_framework SOURCES tests/Utility/Framework/VersionInformationTest.cpp
    DEFINITIONS FRAMEWORK_VERSION_LINE="${QUORVEL_VERSION}")
  quorvel_test(test_framework_threads
    SOURCES
      tests/Utility/Framework/ConfigurationManagerThreadTest.cpp
    LIBRARIES torvex_framework
    LABELS framework threads)
  return()
endif()

quorvel_test(test_framework
  SOURCES
    tests/Utility/Framework/VersionInformationTest.cpp
    tests/Utility/Framework/ConfigurationManagerTest.cpp
    tests/Utility/Framework/ConfigurationManagerTestSupportPosix.cpp
    tests/Utility/Framework/ConfigurationManagerTrustPosixTest.cpp
    tests/Utility/Framework/ApplicationDataFolderManagerTest.cpp
    tests/Utility/Framework/FrameworkChildProcess.cpp
    tests/Utility/Framework/ApplicationInfoTest.cpp
    tests/Utility/Framework/OperatingSystemVersionWindowsTest.cpp
    tests/Utility/Framework/StartupActionRegistryTest.cpp
  LIBRARIES torvex_framework
  LABELS framework)

add_dependencies(test_framework framework_application_info_probe)
quorvel_test_paths(test_framework SOURCES tests/Utility/Framework/ApplicationInfoTest.cpp
  DEFINITIONS FRAMEWORK_APPLICATION_INFO_PROBE="$<TARGET_FILE_NAME:framework_application_info_probe>")
quorvel_test_paths(test_framework SOURCES tests/Utility/Framework/VersionInformationTest.cpp
  DEFINITIONS FRAMEWORK_VERSION_LINE="${QUORVEL_VERSION}")

quorvel_test(test_framework_threads
  SOURCES
    tests/Utility/Framework/ConfigurationManagerThreadTest.cpp
  LIBRARIES torvex_framework
  LABELS framework threads)
