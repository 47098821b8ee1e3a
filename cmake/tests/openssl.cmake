quorvel_test(test_openssl
  SOURCES
    tests/Utility/Security/Pkcs12Fixtures.cpp
    tests/Utility/Security/X509CertificateAndPrivateKeyOpenSslTest.cpp
  LIBRARIES torvex_openssl
  LABELS openssl)
