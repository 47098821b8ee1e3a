if(WIN32)
  # Left out on Windows: these tests keep the stored settings in a registry folder and a machine
  # key file named by environment variables (TORVEX_REGISTRY_DIR, TORVEX_MACHINE_KEY), the Linux
  # forms of the registry and of data protection. The Windows forms are RegistryKeyWindowsTest and
  # DataProtectionWindowsTest, and test_quorvel_stored_settings and windows_stored_settings read
  # what quorvel-store.exe wrote.
  return()
endif()

quorvel_test(test_vorn
  SOURCES
    tests/Vorn/VornTlsCertificateRegistryValuesTest.cpp
    tests/Vorn/TlsCertificateManagerTest.cpp
    tests/Vorn/QuorvelStoreTest.cpp
    tests/Vorn/StoreOwnershipTest.cpp
  LIBRARIES torvex_vorn
  LABELS vorn)
add_dependencies(test_vorn quorvel-store quorvel)
quorvel_test_paths(test_vorn SOURCES tests/Vorn/QuorvelStoreTest.cpp tests/Vorn/StoreOwnershipTest.cpp
  DEFINITIONS QUORVEL_STORE_PROGRAM="$<TARGET_FILE_NAME:quorvel-store>" QUORVEL_PROGRAM="$<TARGET_FILE_NAME:quorvel>")
