# The container tests compare with `openssl pkcs12 -export`: the command line tool on Linux, the
# library's PKCS12_create with the tool's choices on Windows.
quorvel_test(test_pkcs12
  SOURCES
    tests/Crypto/Pkcs12Export${QUORVEL_PLATFORM}.cpp
    tests/Crypto/Pkcs12Fixtures.cpp
    tests/Pkcs12/X509CertificateAndPrivateKeyOpenSslTest.cpp
  LIBRARIES torvex_pkcs12
  LABELS pkcs12)

# The PBMAC1 MAC: set and verified here; OpenSSL 3.5 verifies what is set when
# scripts/fips140-3-compare.sh runs the reference test with QUORVEL_FIPS_REFERENCE.
quorvel_test(test_pkcs12_pbmac1
  SOURCES
    tests/Pkcs12/Pkcs12Pbmac1Test.cpp
    tests/Crypto/Pkcs12Fixtures.cpp
  LIBRARIES torvex_pkcs12
  LABELS pkcs12)

# The policies' judgements, the decoding of each protection algorithm and the walk over real
# containers under each standard, with the bound on key-derivation work.
quorvel_test(test_pkcs12_reader
  SOURCES
    tests/Pkcs12/FipsPolicyTest.cpp
    tests/Pkcs12/ProtectionAlgorithmTest.cpp
    tests/Pkcs12/Pkcs12ContainerReaderTest.cpp
    tests/Crypto/Pkcs12Fixtures.cpp
  LIBRARIES torvex_pkcs12
  LABELS pkcs12)
