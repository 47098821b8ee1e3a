# On Linux the certificate and request tests also compare with the openssl command line tool.
# Left out on Windows, which has no such tool: those comparisons; the shared tests read and write
# the same structures through the library in-process.
set(quorvel_x509_tool_tests)
if(NOT WIN32)
  set(quorvel_x509_tool_tests
    tests/Utility/Security/X509CertificateOpenSslPosixTest.cpp
    tests/Utility/Security/X509CertificateSigningRequestOpenSslPosixTest.cpp)
endif()
quorvel_test(test_x509
  SOURCES
    tests/Utility/Security/X509TestSupport.cpp
    tests/Utility/Security/X509CertificateOpenSslTest.cpp
    tests/Utility/Security/X509KeyOpenSslTest.cpp
    tests/Utility/Security/X509CertificateSigningRequestOpenSslTest.cpp
    ${quorvel_x509_tool_tests}
  LIBRARIES torvex_openssl
  LABELS x509)

quorvel_test(test_x509_threads
  SOURCES
    tests/Utility/Security/X509TestSupport.cpp
    tests/Utility/Security/X509KeyOpenSslThreadsTest.cpp
  LIBRARIES torvex_openssl
  LABELS x509 threads)
