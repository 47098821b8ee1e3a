quorvel_test(test_crypto
  SOURCES
    tests/Crypto/OpenSslErrorTest.cpp
    tests/Crypto/FipsModeTest.cpp
  LIBRARIES torvex_crypto
  LABELS crypto)
