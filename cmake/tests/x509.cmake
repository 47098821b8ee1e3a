if(WIN32)
  # Left out on Windows: the certificate and request tests compare with the openssl command line
  # in a child process.
  quorvel_test(test_x509
    SOURCES
      tests/Utility/Security/X509TestSupport.cpp
      tests/Utility/Security/X509KeyOpenSslTest.cpp
    LIBRARIES torvex_x509
    LABELS x509)
  quorvel_test(test_x509_threads
    SOURCES
      tests/Utility/Security/X509TestSupport.cpp
      tests/Utility/Security/X509KeyOpenSslThreadsTest.cpp
    LIBRARIES torvex_x509
    LABELS x509 threads)
  return()
endif()

quorvel_test(test_x509
  SOURCES
    tests/Utility/Security/X509TestSupport.cpp
    tests/Utility/Security/X509CertificateOpenSslTest.cpp
    tests/Utility/Security/X509KeyOpenSslTest.cpp
    tests/Utility/Security/X509CertificateSigningRequestOpenSslTest.cpp
  LIBRARIES torvex_x509
  LABELS x509)

quorvel_test(test_x509_threads
  SOURCES
    tests/Utility/Security/X509TestSupport.cpp
    tests/Utility/Security/X509KeyOpenSslThreadsTest.cpp
  LIBRARIES torvex_x509
  LABELS x509 threads)
