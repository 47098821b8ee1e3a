quorvel_test(test_registry
  SOURCES
    tests/Registry/RegistryFileReaderTest.cpp
    tests/Registry/RegistryKeyTest.cpp
    tests/Registry/RegistryStoreWriterTest.cpp
    tests/Utility/Security/DataProtectionTest.cpp
  LIBRARIES torvex_registry
  LABELS registry)
