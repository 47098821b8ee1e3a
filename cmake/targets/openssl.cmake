# The cryptography library: OpenSSL set-up and errors, our FIPS mode, PKCS#12 containers, X.509
# certificates, keys and requests, and data protection. It links nothing above logging.
add_library(torvex_openssl STATIC
  src/Utility/Security/OpenSslManager.cpp
  src/Utility/Security/ErrorCategoryOpenssl.cpp
  src/Utility/Security/OpenSslError.cpp
  src/Utility/Security/FipsAlgorithmUse.cpp
  src/Utility/Security/FipsMode.cpp
  src/Utility/Security/FipsSelfTest.cpp
  src/Utility/Security/Pkcs12Password.cpp
  src/Utility/Security/Pkcs12Pbes2.cpp
  src/Utility/Security/Pkcs12Pbmac1.cpp
  src/Utility/Security/Pkcs12ContainerReader.cpp
  src/Utility/Security/Pkcs12IterationBudget.cpp
  src/Utility/Security/Pkcs12Writer.cpp
  src/Utility/Security/Pkcs12Converter.cpp
  src/Utility/Security/X509CertificateAndPrivateKeyOpenSsl.cpp
  src/Utility/Security/X509CertificateFactoryOpenSsl.cpp
  src/Utility/Security/GetOpenSslDigest.cpp
  src/Utility/Security/OpenSslMemoryBio.cpp
  src/Utility/Security/X509CertificateOpenSsl.cpp
  src/Utility/Security/X509KeyOpenSsl.cpp
  src/Utility/Security/GenerateOpenSslRsaKey.cpp
  src/Utility/Security/X509CertificateSigningRequestOpenSsl.cpp
)
if(WIN32)
  # Data protection: the system's DPAPI.
  target_sources(torvex_openssl PRIVATE src/Utility/Security/DataProtectionWindows.cpp)
  target_link_libraries(torvex_openssl PUBLIC crypt32)
else()
  # Data protection: AES-GCM under the machine key file.
  target_sources(torvex_openssl PRIVATE
    src/Utility/Security/DataProtection.cpp
    src/Utility/Security/DataProtectionPosix.cpp
    src/Utility/Security/DataProtectionMachineKeyPosix.cpp)
endif()
quorvel_target(torvex_openssl)
target_link_libraries(torvex_openssl PUBLIC torvex_core torvex_logging OpenSSL::Crypto)

if(QUORVEL_BENCHMARKS)
  # Opening containers in FIPS mode against plain PKCS12_parse on the same bytes.
  find_package(benchmark REQUIRED)
  add_executable(bench_openssl bench/openssl/Pkcs12OpenBenchmark.cpp)
  quorvel_target(bench_openssl)
  target_link_libraries(bench_openssl PRIVATE torvex_openssl benchmark::benchmark)
endif()
