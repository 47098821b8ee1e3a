if(WIN32)
  # The stored settings need the registry and data protection, which the Windows build lacks yet.
  return()
endif()

quorvel_test(test_vorn
  SOURCES
    tests/Vorn/VornTlsCertificateRegistryValuesTest.cpp
    tests/Vorn/TlsCertificateManagerTest.cpp
    tests/Vorn/QuorvelStoreTest.cpp
  LIBRARIES torvex_vorn
  LABELS vorn)
add_dependencies(test_vorn quorvel-store)
target_compile_definitions(test_vorn PRIVATE QUORVEL_STORE_PROGRAM="$<TARGET_FILE:quorvel-store>")
