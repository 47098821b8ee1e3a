# OpenSSL set-up, its errors, our FIPS mode and the PKCS#12 container with the object factory.
add_library(torvex_openssl STATIC
  src/Utility/OpenSslManager.cpp
  src/Utility/ErrorCategoryOpenssl.cpp
  src/Utility/OpenSslError.cpp
  src/Utility/Security/FipsAlgorithmUse.cpp
  src/Utility/Security/FipsMode.cpp
  src/Utility/Security/FipsSelfTest.cpp
  src/Utility/Security/Pkcs12Password.cpp
  src/Utility/Security/Pkcs12Pbmac1.cpp
  src/Utility/Security/Pkcs12ContainerReader.cpp
  src/Utility/Security/Pkcs12IterationBudget.cpp
  src/Utility/Security/Pkcs12Writer.cpp
  src/Utility/Security/Pkcs12Converter.cpp
  src/Utility/Security/X509CertificateAndPrivateKeyOpenSsl.cpp
  src/Utility/Security/X509CertificateFactoryOpenSsl.cpp
)
quorvel_target(torvex_openssl)
target_link_libraries(torvex_openssl PUBLIC torvex_core torvex_logging torvex_x509 OpenSSL::Crypto)

if(QUORVEL_BENCHMARKS)
  # Opening containers in FIPS mode against plain PKCS12_parse on the same bytes.
  find_package(benchmark REQUIRED)
  add_executable(bench_openssl bench/openssl/Pkcs12OpenBenchmark.cpp)
  quorvel_target(bench_openssl)
  target_link_libraries(bench_openssl PRIVATE torvex_openssl benchmark::benchmark)
endif()
