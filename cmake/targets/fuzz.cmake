# libFuzzer targets for every parser of outside input (QUORVEL_FUZZ=ON, clang). Seeds come from
# fuzz/make-seeds.sh; fuzz/run-smoke.sh builds and runs them all for a bounded time.
if(NOT QUORVEL_FUZZ)
  return()
endif()

set(QUORVEL_FUZZ_OUTPUT "${PROJECT_BINARY_DIR}/fuzz")

add_library(torvex_fuzz_support STATIC fuzz/FuzzInput.cpp fuzz/FuzzSupport.cpp)
quorvel_target(torvex_fuzz_support)
target_include_directories(torvex_fuzz_support PUBLIC ${PROJECT_SOURCE_DIR}/fuzz)
target_link_libraries(torvex_fuzz_support PUBLIC torvex_core)
target_compile_definitions(torvex_fuzz_support PRIVATE QUORVEL_FUZZ_DEFAULT_DATA="${QUORVEL_FUZZ_OUTPUT}/seeds/data")

add_custom_target(quorvel_fuzz)
set(QUORVEL_FUZZ_TARGET_NAMES "")

# quorvel_fuzz_target(name SOURCES ... LIBRARIES ... DEFINITIONS ...)
function(quorvel_fuzz_target name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBRARIES;DEFINITIONS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  quorvel_target(${name})
  target_link_libraries(${name} PRIVATE torvex_fuzz_support ${ARG_LIBRARIES})
  target_compile_definitions(${name} PRIVATE ${ARG_DEFINITIONS})
  target_link_options(${name} PRIVATE -fsanitize=fuzzer)
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY "${QUORVEL_FUZZ_OUTPUT}")
  add_dependencies(quorvel_fuzz ${name})
  set(QUORVEL_FUZZ_TARGET_NAMES ${QUORVEL_FUZZ_TARGET_NAMES} ${name} PARENT_SCOPE)
endfunction()

quorvel_fuzz_target(fuzz_pkcs12 SOURCES fuzz/Pkcs12ContainerFuzzer.cpp LIBRARIES torvex_pkcs12
  DEFINITIONS QUORVEL_FUZZ_FIPS_MODE=0)
quorvel_fuzz_target(fuzz_pkcs12_fips SOURCES fuzz/Pkcs12ContainerFuzzer.cpp LIBRARIES torvex_pkcs12
  DEFINITIONS QUORVEL_FUZZ_FIPS_MODE=1)
# The answer, its reason and the listing of one reading, which must agree.
quorvel_fuzz_target(fuzz_container_report SOURCES fuzz/ContainerReportFuzzer.cpp LIBRARIES torvex_pkcs12)
quorvel_fuzz_target(fuzz_certificate_der SOURCES fuzz/CertificateFuzzer.cpp LIBRARIES torvex_pkcs12
  DEFINITIONS QUORVEL_FUZZ_PEM=0)
quorvel_fuzz_target(fuzz_certificate_pem SOURCES fuzz/CertificateFuzzer.cpp LIBRARIES torvex_pkcs12
  DEFINITIONS QUORVEL_FUZZ_PEM=1)
quorvel_fuzz_target(fuzz_signing_request SOURCES fuzz/SigningRequestFuzzer.cpp LIBRARIES torvex_pkcs12)
quorvel_fuzz_target(fuzz_key_envelope SOURCES fuzz/KeyEnvelopeFuzzer.cpp LIBRARIES torvex_crypto)
quorvel_fuzz_target(fuzz_base64 SOURCES fuzz/Base64Fuzzer.cpp LIBRARIES torvex_core)
quorvel_fuzz_target(fuzz_registry_file SOURCES fuzz/RegistryFileFuzzer.cpp LIBRARIES torvex_registry)
quorvel_fuzz_target(fuzz_configuration_file SOURCES fuzz/ConfigurationFileFuzzer.cpp LIBRARIES torvex_framework)
quorvel_fuzz_target(fuzz_data_protection SOURCES fuzz/DataProtectionFuzzer.cpp LIBRARIES torvex_crypto)
quorvel_fuzz_target(fuzz_text_utf8 SOURCES fuzz/Utf8TextFuzzer.cpp LIBRARIES torvex_core)
quorvel_fuzz_target(fuzz_text_locale SOURCES fuzz/LocaleTextFuzzer.cpp LIBRARIES torvex_core)

# The scripts read the list of targets from here.
string(REPLACE ";" "\n" QUORVEL_FUZZ_TARGET_LIST "${QUORVEL_FUZZ_TARGET_NAMES}")
file(WRITE "${QUORVEL_FUZZ_OUTPUT}/targets.txt" "${QUORVEL_FUZZ_TARGET_LIST}\n")
