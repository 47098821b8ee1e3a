# Registry store (".reg" files, one per hive) and machine-bound data protection.
add_library(torvex_registry STATIC
  src/Registry/Hive.cpp
  src/Registry/RegistryErrorCategory.cpp
  src/Registry/RegistryException.cpp
  src/Registry/RegistryErrorInfo.cpp
  src/Registry/RegistryHive.cpp
  src/Registry/RegistryFileText.cpp
  src/Registry/RegistryFileReader.cpp
  src/Registry/RegistryFileEditor.cpp
  src/Registry/RegistryKey.cpp
  src/Registry/RegistryValue.cpp
)
if(WIN32)
  # The system registry and the system's data protection (crypt32).
  target_sources(torvex_registry PRIVATE
    src/Registry/RegistryErrorCodeWindows.cpp
    src/Registry/RegistryKeyWindows.cpp
    src/Registry/RegistryStoreWriterWindows.cpp)
  target_link_libraries(torvex_registry PUBLIC advapi32)
else()
  target_sources(torvex_registry PRIVATE
    src/Registry/RegistryErrorCodePosix.cpp
    src/Registry/RegistryStorePosix.cpp
    src/Registry/RegistryStoreWriterPosix.cpp
    src/Registry/RegistryKeyPosix.cpp)
endif()
quorvel_target(torvex_registry)
target_link_libraries(torvex_registry PUBLIC torvex_core torvex_logging)
