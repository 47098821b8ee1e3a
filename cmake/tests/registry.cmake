if(WIN32)
  # The system registry and data protection; the export-file reader is shared.
  quorvel_test(test_registry
    SOURCES
      tests/Registry/RegistryFileReaderTest.cpp
      tests/Registry/RegistryKeyWindowsTest.cpp
      tests/Utility/Security/DataProtectionWindowsTest.cpp
    LIBRARIES torvex_registry
    LABELS registry)
  quorvel_skip_on_windows("the export-file reader is the Linux registry layer; it assumes 32-bit wchar_t for surrogate pairs"
    RegistryFileReaderTest.SurrogatePairsInUtf16FilesBecomeOneCharacter)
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
