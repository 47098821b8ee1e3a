# Whether a TLS server in FIPS mode can serve with a key and its chain: the checks and the
# per-standard rules. It links only the cryptography library.
add_library(torvex_tls STATIC
  src/Tls/TlsChain.cpp
  src/Tls/TlsCheckResult.cpp
  src/Tls/TlsKeyFacts.cpp
  src/Tls/TlsPolicy.cpp
  src/Tls/TlsReadiness.cpp
)
quorvel_target(torvex_tls)
target_link_libraries(torvex_tls PUBLIC torvex_crypto OpenSSL::Crypto)
