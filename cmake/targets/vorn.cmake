# The stored TLS certificate settings and the administrator's command that writes them.
add_library(torvex_vorn STATIC
  src/Vorn/VornTlsCertificateRegistryValues.cpp
  src/Vorn/VornTlsCertificateFileLoader.cpp
  src/Vorn/VornTlsCertificatePasswordEntropy.cpp
  src/Vorn/TlsCertificateManager.cpp
)
quorvel_target(torvex_vorn)
target_link_libraries(torvex_vorn PUBLIC torvex_core torvex_framework torvex_logging torvex_registry torvex_crypto
  torvex_pkcs12   OpenSSL::Crypto)

# The command that writes the settings, with its platform's store, protection and password input.
target_sources(torvex_vorn PRIVATE
  src/Vorn/VornTlsCertificateSettingsWriter.cpp
  src/Vorn/VornStorePlatform${QUORVEL_PLATFORM}.cpp
  src/Vorn/VornStoreCommand.cpp)
if(WIN32)
  # The wide-character entry point (wmain), as for quorvel.exe.
  add_executable(quorvel-store programs/quorvel-store/mainWindows.cpp)
  target_link_options(quorvel-store PRIVATE -municode)
else()
  add_executable(quorvel-store programs/quorvel-store/main.cpp)
endif()
quorvel_program(quorvel-store)
target_link_libraries(quorvel-store PRIVATE torvex_vorn)
