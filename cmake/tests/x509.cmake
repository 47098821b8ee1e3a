# On Linux the certificate and request tests also compare with the openssl command line tool.
# Left out on Windows, which has no such tool: those comparisons; the shared tests read and write
# the same structures through the library in-process.
set(quorvel_x509_tool_tests)
if(NOT WIN32)
  set(quorvel_x509_tool_tests
    tests/Crypto/X509CertificateOpenSslPosixTest.cpp
    tests/Crypto/X509CertificateSigningRequestOpenSslPosixTest.cpp)
endif()
quorvel_test(test_x509
  SOURCES
    tests/Crypto/X509TestSupport.cpp
    tests/Crypto/X509CertificateOpenSslTest.cpp
    tests/Crypto/X509KeyOpenSslTest.cpp
    tests/Crypto/X509CertificateSigningRequestOpenSslTest.cpp
    ${quorvel_x509_tool_tests}
  LIBRARIES torvex_crypto
  LABELS x509)

quorvel_test(test_x509_threads
  SOURCES
    tests/Crypto/X509TestSupport.cpp
    tests/Crypto/X509KeyOpenSslThreadsTest.cpp
  LIBRARIES torvex_crypto
  LABELS x509 threads)
