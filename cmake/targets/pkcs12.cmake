# Reading and writing PKCS#12 containers: the one decoding of their algorithms, each FIPS
# standard's policy over them, the one walk of a container that decides the answer, bounds the
# work and makes the listing, and the container and factory objects over it.
add_library(torvex_pkcs12 STATIC
  src/Pkcs12/PbeSchemeTable.cpp
  src/Pkcs12/HmacDigestTable.cpp
  src/Pkcs12/Pbmac1Parameters.cpp
  src/Pkcs12/SafeBagFields.cpp
  src/Pkcs12/ObjectName.cpp
  src/Pkcs12/ProtectionAlgorithm.cpp
  src/Pkcs12/KeyFacts.cpp
  src/Pkcs12/Judgement.cpp
  src/Pkcs12/FipsPolicy.cpp
  src/Pkcs12/Fips1402Policy.cpp
  src/Pkcs12/Fips1403Policy.cpp
  src/Pkcs12/UnrestrictedPolicy.cpp
  src/Pkcs12/KeyDerivationBudget.cpp
  src/Pkcs12/Pkcs12Password.cpp
  src/Pkcs12/Pkcs12Pbmac1.cpp
  src/Pkcs12/Pkcs12Reading.cpp
  src/Pkcs12/Pkcs12ContainerReader.cpp
  src/Pkcs12/Pkcs12ReadingFailure.cpp
  src/Pkcs12/Pkcs12Writer.cpp
  src/Pkcs12/Pkcs12Converter.cpp
  src/Pkcs12/X509CertificateAndPrivateKeyOpenSsl.cpp
  src/Pkcs12/X509CertificateFactoryOpenSsl.cpp
)
quorvel_target(torvex_pkcs12)
target_link_libraries(torvex_pkcs12 PUBLIC torvex_crypto torvex_framework torvex_logging torvex_core OpenSSL::Crypto)

if(QUORVEL_BENCHMARKS)
  # Opening containers in FIPS mode against plain PKCS12_parse on the same bytes.
  find_package(benchmark REQUIRED)
  add_executable(bench_openssl bench/openssl/Pkcs12OpenBenchmark.cpp)
  quorvel_target(bench_openssl)
  target_link_libraries(bench_openssl PRIVATE torvex_pkcs12 benchmark::benchmark)
endif()
