quorvel_test(test_openssl
  SOURCES
    tests/Utility/Security/OpenSslErrorTest.cpp
    tests/Utility/Security/FipsModeTest.cpp
  LIBRARIES torvex_openssl
  LABELS openssl)
