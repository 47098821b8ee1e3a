if(WIN32)
  # Left out on Windows: the container tests that compare with the openssl command line in a
  # child process.
  quorvel_test(test_openssl
    SOURCES
      tests/Utility/OpenSslErrorTest.cpp
      tests/Utility/Security/FipsModeTest.cpp
      tests/Utility/Security/Pkcs12Fixtures.cpp
    LIBRARIES torvex_openssl
    LABELS openssl)
  return()
endif()

quorvel_test(test_openssl
  SOURCES
    tests/Utility/OpenSslErrorTest.cpp
    tests/Utility/Security/FipsModeTest.cpp
    tests/Utility/Security/Pkcs12Fixtures.cpp
    tests/Utility/Security/X509CertificateAndPrivateKeyOpenSslTest.cpp
  LIBRARIES torvex_openssl
  LABELS openssl)
