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
