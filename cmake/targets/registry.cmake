# Registry store (".reg" files, one per hive) and machine-bound data protection.
add_library(torvex_registry STATIC
  src/Registry/Hive.cpp
  src/Registry/RegistryErrorCategory.cpp
  src/Registry/RegistryException.cpp
  src/Registry/RegistryHive.cpp
  src/Registry/RegistryFileText.cpp
  src/Registry/RegistryFileReader.cpp
  src/Registry/RegistryStorePosix.cpp
  src/Registry/RegistryFileEditor.cpp
  src/Registry/RegistryStoreWriterPosix.cpp
  src/Registry/RegistryKey.cpp
  src/Registry/RegistryValue.cpp
  src/Utility/Security/DataProtection.cpp
  src/Utility/Security/DataProtectionPosix.cpp
  src/Utility/Security/DataProtectionMachineKeyPosix.cpp
)
quorvel_target(torvex_registry)
target_link_libraries(torvex_registry PUBLIC torvex_core torvex_logging OpenSSL::Crypto)
