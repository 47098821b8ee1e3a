# The TLS judgement over keys and certificates made in the test; the comparison with real
# handshakes is scripts/tls-compare.sh, which runs the probe below.
quorvel_test(test_tls
  SOURCES
    tests/Tls/TlsCredentials.cpp
    tests/Tls/TlsReadinessTest.cpp
  LIBRARIES torvex_tls
  LABELS tls)

if(NOT WIN32)
  # Reads a PEM key and certificates and prints the judgement per standard, for the script.
  add_executable(tls_readiness_probe tests/Tls/TlsReadinessProbe.cpp)
  quorvel_target(tls_readiness_probe)
  target_link_libraries(tls_readiness_probe PRIVATE torvex_tls)
endif()
