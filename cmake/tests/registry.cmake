if(WIN32)
  # The Windows build reads no registry yet: only the export-file reader is tested there.
  quorvel_test(test_registry
    SOURCES
      tests/Registry/RegistryFileReaderTest.cpp
    LIBRARIES torvex_registry
    LABELS registry)
  return()
endif()

quorvel_test(test_registry
  SOURCES
    tests/Registry/RegistryFileReaderTest.cpp
    tests/Registry/RegistryKeyTest.cpp
    tests/Registry/RegistryStoreWriterTest.cpp
    tests/Utility/Security/DataProtectionTest.cpp
  LIBRARIES torvex_registry
  LABELS registry)
