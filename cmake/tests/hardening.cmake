# Threaded tests of the OpenSSL layer, for the ThreadSanitizer step (label "threads").
quorvel_test(test_crypto_threads
  SOURCES
    tests/Crypto/OpenSslThreadedTest.cpp
    tests/Crypto/Pkcs12Fixtures.cpp
  LIBRARIES torvex_pkcs12
  LABELS crypto threads)
