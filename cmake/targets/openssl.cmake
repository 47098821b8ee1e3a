# The cryptography library: OpenSSL set-up and errors, our FIPS mode and its algorithm tables,
# X.509 certificates, keys and requests, and data protection. It links nothing above logging.
add_library(torvex_openssl STATIC
  src/Utility/Security/OpenSslManager.cpp
  src/Utility/Security/ErrorCategoryOpenssl.cpp
  src/Utility/Security/OpenSslError.cpp
  src/Utility/Security/FipsAlgorithmUse.cpp
  src/Utility/Security/FipsMode.cpp
  src/Utility/Security/FipsSelfTest.cpp
  src/Utility/Security/GetOpenSslDigest.cpp
  src/Utility/Security/OpenSslMemoryBio.cpp
  src/Utility/Security/X509CertificateOpenSsl.cpp
  src/Utility/Security/X509KeyOpenSsl.cpp
  src/Utility/Security/GenerateOpenSslRsaKey.cpp
  src/Utility/Security/X509CertificateSigningRequestOpenSsl.cpp
)
if(WIN32)
  # Data protection: the system's DPAPI.
  target_sources(torvex_openssl PRIVATE src/Utility/Security/DataProtectionWindows.cpp)
  target_link_libraries(torvex_openssl PUBLIC crypt32)
else()
  # Data protection: AES-GCM under the machine key file.
  target_sources(torvex_openssl PRIVATE
    src/Utility/Security/DataProtection.cpp
    src/Utility/Security/DataProtectionPosix.cpp
    src/Utility/Security/DataProtectionMachineKeyPosix.cpp)
endif()
quorvel_target(torvex_openssl)
target_link_libraries(torvex_openssl PUBLIC torvex_core torvex_logging OpenSSL::Crypto)
