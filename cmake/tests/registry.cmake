if(WIN32)
  # The system registry and data protection; the export-file reader is shared.
  quorvel_test(test_registry
    SOURCES
      tests/Registry/RegistryFileReaderTest.cpp
      tests/Registry/RegistryExceptionTest.cpp
      tests/Registry/RegistryKeyWindowsTest.cpp
      tests/Crypto/DataProtectionWindowsTest.cpp
    LIBRARIES torvex_registry torvex_crypto
    LABELS registry)
  return()
endif()

quorvel_test(test_registry
  SOURCES
    tests/Registry/RegistryFileReaderTest.cpp
    tests/Registry/RegistryExceptionTest.cpp
    tests/Registry/RegistryKeyTest.cpp
    tests/Registry/RegistryStoreWriterTest.cpp
    tests/Crypto/DataProtectionTest.cpp
  LIBRARIES torvex_registry torvex_crypto
  LABELS registry)
