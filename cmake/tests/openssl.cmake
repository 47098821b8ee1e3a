# The container tests compare with `openssl pkcs12 -export`: the command line tool on Linux, the
# library's PKCS12_create with the tool's choices on Windows.
quorvel_test(test_openssl
  SOURCES
    tests/Utility/Security/OpenSslErrorTest.cpp
    tests/Utility/Security/FipsModeTest.cpp
    tests/Utility/Security/Pkcs12Export${QUORVEL_PLATFORM}.cpp
    tests/Utility/Security/Pkcs12Fixtures.cpp
    tests/Utility/Security/Pkcs12IterationBudgetTest.cpp
    tests/Utility/Security/X509CertificateAndPrivateKeyOpenSslTest.cpp
  LIBRARIES torvex_openssl
  LABELS openssl)
# Its algorithm helpers share names with the fixtures' that the other sources bring in.
set_source_files_properties(tests/Utility/Security/FipsModeTest.cpp PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)

# The PBMAC1 MAC: set and verified here; OpenSSL 3.5 verifies what is set when
# scripts/fips140-3-compare.sh runs the reference test with QUORVEL_FIPS_REFERENCE.
# The one reading of PBES2 parameters, for the verdict, the iteration budget and the listing.
quorvel_test(test_pkcs12_pbes2
  SOURCES tests/Utility/Security/Pkcs12Pbes2Test.cpp
  LIBRARIES torvex_openssl
  LABELS openssl)

quorvel_test(test_pkcs12_pbmac1
  SOURCES
    tests/Utility/Security/Pkcs12Pbmac1Test.cpp
    tests/Utility/Security/Pkcs12Fixtures.cpp
  LIBRARIES torvex_openssl
  LABELS openssl)
