# The cryptography library: OpenSSL set-up and errors, our FIPS mode and its algorithm tables,
# X.509 certificates, keys and requests, and data protection. It links nothing above logging.
add_library(torvex_crypto STATIC
  src/Crypto/OpenSslManager.cpp
  src/Crypto/ErrorCategoryOpenssl.cpp
  src/Crypto/OpenSslError.cpp
  src/Crypto/FipsAlgorithmUse.cpp
  src/Crypto/FipsMode.cpp
  src/Crypto/FipsSelfTest.cpp
  src/Crypto/GetOpenSslDigest.cpp
  src/Crypto/OpenSslMemoryBio.cpp
  src/Crypto/X509CertificateOpenSsl.cpp
  src/Crypto/X509KeyOpenSsl.cpp
  src/Crypto/GenerateOpenSslRsaKey.cpp
  src/Crypto/X509CertificateSigningRequestOpenSsl.cpp
)
if(WIN32)
  # Data protection: the system's DPAPI.
  target_sources(torvex_crypto PRIVATE src/Crypto/DataProtectionWindows.cpp)
  target_link_libraries(torvex_crypto PUBLIC crypt32)
else()
  # Data protection: AES-GCM under the machine key file.
  target_sources(torvex_crypto PRIVATE
    src/Crypto/DataProtectionPosix.cpp
    src/Crypto/DataProtectionMachineKeyPosix.cpp)
endif()
quorvel_target(torvex_crypto)
target_link_libraries(torvex_crypto PUBLIC torvex_core torvex_logging OpenSSL::Crypto)
