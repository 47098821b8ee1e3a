if(WIN32)
  # The Windows build reads no registry yet: only the export-file reader is tested there.
  quorvel_test(test_registry
    SOURCES
      tests/Registry/RegistryFileReaderTest.cpp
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
