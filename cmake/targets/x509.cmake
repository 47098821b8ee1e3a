# X.509 certificates, keys with signing and envelope encryption, signing requests.
add_library(torvex_x509 STATIC
  src/Utility/Security/GetOpenSslDigest.cpp
  src/Utility/Security/OpenSslMemoryBio.cpp
  src/Utility/Security/X509CertificateOpenSsl.cpp
  src/Utility/Security/X509KeyOpenSsl.cpp
  src/Utility/Security/GenerateOpenSslRsaKey.cpp
  src/Utility/Security/X509CertificateSigningRequestOpenSsl.cpp
)
quorvel_target(torvex_x509)
# torvex_application brings AssertionFailed for the envelope's length check.
target_link_libraries(torvex_x509 PUBLIC torvex_core torvex_openssl torvex_application OpenSSL::Crypto)
