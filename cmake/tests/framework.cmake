# Prints its own ApplicationInfo facts; the ApplicationInfo tests start it with known arguments.
add_executable(framework_application_info_probe tests/Utility/ApplicationInfoProbe.cpp)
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
      tests/Application/VersionInformationTest.cpp
      tests/Utility/ConfigurationManagerTest.cpp
      tests/Utility/ConfigurationManagerTestSupportWindows.cpp
      tests/Utility/ApplicationDataFolderManagerWindowsTest.cpp
      tests/Utility/ApplicationInfoWindowsTest.cpp
      tests/Utility/OperatingSystemVersionFactoryWindowsTest.cpp
      tests/Utility/StartupActionRegistryTest.cpp
    LIBRARIES torvex_framework
    LABELS framework)
  target_link_libraries(test_framework PRIVATE ole32 shell32)
  # The program's manifest: without it the system reports a compatibility version, not 10.0.
  target_sources(test_framework PRIVATE src/Quorvel/quorvel.rc)
  add_dependencies(test_framework framework_application_info_probe)
  quorvel_test_paths(test_framework SOURCES tests/Utility/ApplicationInfoWindowsTest.cpp
    DEFINITIONS FRAMEWORK_APPLICATION_INFO_PROBE="$<TARGET_FILE:framework_application_info_probe>")
  quorvel_test_paths(test_framework SOURCES tests/Application/VersionInformationTest.cpp
    DEFINITIONS FRAMEWORK_VERSION_FILE="${PROJECT_SOURCE_DIR}/VERSION")
  quorvel_test(test_framework_threads
    SOURCES
      tests/Utility/ConfigurationManagerThreadTest.cpp
    LIBRARIES torvex_framework
    LABELS framework threads)
  return()
endif()

quorvel_test(test_framework
  SOURCES
    tests/Application/VersionInformationTest.cpp
    tests/Utility/ConfigurationManagerTest.cpp
    tests/Utility/ConfigurationManagerTestSupportPosix.cpp
    tests/Utility/ApplicationDataFolderManagerTest.cpp
    tests/Utility/FrameworkChildProcess.cpp
    tests/Utility/ApplicationInfoTest.cpp
    tests/Utility/OperatingSystemVersionWindowsTest.cpp
    tests/Utility/StartupActionRegistryTest.cpp
  LIBRARIES torvex_framework
  LABELS framework)

add_dependencies(test_framework framework_application_info_probe)
quorvel_test_paths(test_framework SOURCES tests/Utility/ApplicationInfoTest.cpp
  DEFINITIONS FRAMEWORK_APPLICATION_INFO_PROBE="$<TARGET_FILE:framework_application_info_probe>")
quorvel_test_paths(test_framework SOURCES tests/Application/VersionInformationTest.cpp
  DEFINITIONS FRAMEWORK_VERSION_FILE="${PROJECT_SOURCE_DIR}/VERSION")

quorvel_test(test_framework_threads
  SOURCES
    tests/Utility/ConfigurationManagerThreadTest.cpp
  LIBRARIES torvex_framework
  LABELS framework threads)
