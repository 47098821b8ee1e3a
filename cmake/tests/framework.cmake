# Prints its own ApplicationInfo facts; the ApplicationInfo tests start it with known arguments.
add_executable(framework_application_info_probe tests/Framework/ApplicationInfoProbe.cpp)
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
      tests/Framework/VersionInformationTest.cpp
      tests/Framework/ConfigurationManagerTest.cpp
      tests/Framework/ConfigurationManagerTestSupportWindows.cpp
      tests/Framework/ApplicationDataFolderManagerWindowsTest.cpp
      tests/Framework/ApplicationInfoWindowsTest.cpp
      tests/Framework/OperatingSystemVersionFactoryWindowsTest.cpp
      tests/Framework/StartupActionRegistryTest.cpp
    LIBRARIES torvex_framework
    LABELS framework)
  target_link_libraries(test_framework PRIVATE ole32 shell32)
  # The program's manifest: without it the system reports a compatibility version, not 10.0.
  target_sources(test_framework PRIVATE programs/quorvel/quorvel.rc)
  add_dependencies(test_framework framework_application_info_probe)
  quorvel_test_paths(test_framework SOURCES tests/Framework/ApplicationInfoWindowsTest.cpp
    DEFINITIONS FRAMEWORK_APPLICATION_INFO_PROBE="$<TARGET_FILE_NAME:framework_application_info_probe>")
  quorvel_test_paths(test_framework SOURCES tests/Framework/VersionInformationTest.cpp
    DEFINITIONS FRAMEWORK_VERSION_LINE="${QUORVEL_VERSION}")
  quorvel_test(test_framework_threads
    SOURCES
      tests/Framework/ConfigurationManagerThreadTest.cpp
    LIBRARIES torvex_framework
    LABELS framework threads)
  return()
endif()

quorvel_test(test_framework
  SOURCES
    tests/Framework/VersionInformationTest.cpp
    tests/Framework/ConfigurationManagerTest.cpp
    tests/Framework/ConfigurationManagerTestSupportPosix.cpp
    tests/Framework/ConfigurationManagerTrustPosixTest.cpp
    tests/Framework/ApplicationDataFolderManagerTest.cpp
    tests/Framework/FrameworkChildProcess.cpp
    tests/Framework/ApplicationInfoTest.cpp
    tests/Framework/OperatingSystemVersionWindowsTest.cpp
    tests/Framework/StartupActionRegistryTest.cpp
  LIBRARIES torvex_framework
  LABELS framework)

add_dependencies(test_framework framework_application_info_probe)
quorvel_test_paths(test_framework SOURCES tests/Framework/ApplicationInfoTest.cpp
  DEFINITIONS FRAMEWORK_APPLICATION_INFO_PROBE="$<TARGET_FILE_NAME:framework_application_info_probe>")
quorvel_test_paths(test_framework SOURCES tests/Framework/VersionInformationTest.cpp
  DEFINITIONS FRAMEWORK_VERSION_LINE="${QUORVEL_VERSION}")

quorvel_test(test_framework_threads
  SOURCES
    tests/Framework/ConfigurationManagerThreadTest.cpp
  LIBRARIES torvex_framework
  LABELS framework threads)
