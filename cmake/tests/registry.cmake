quorvel_test(test_registry
  SOURCES
    tests/Registry/RegistryFileReaderTest.cpp
    tests/Registry/RegistryKeyTest.cpp
  LIBRARIES torvex_registry
  LABELS registry)
