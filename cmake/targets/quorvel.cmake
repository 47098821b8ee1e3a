# The tool: its application class and the entry point.
add_library(torvex_quorvel STATIC
  src/Quorvel/QuorvelApplication.cpp
  src/Quorvel/QuorvelCommandLine.cpp
  src/Quorvel/QuorvelCommand.cpp
  src/Quorvel/CommandContext.cpp
  src/Quorvel/ValidateCommand.cpp
  src/Quorvel/ValidateExistingCommand.cpp
  src/Quorvel/ConvertCommand.cpp
  src/Quorvel/FailureReason.cpp
  src/Quorvel/JsonVerdict.cpp
  src/Quorvel/QuorvelHelp.cpp
  src/Quorvel/QuorvelHelp${QUORVEL_PLATFORM}.cpp
  src/Quorvel/CommandLineScrubber${QUORVEL_PLATFORM}.cpp
)
quorvel_target(torvex_quorvel)
target_link_libraries(torvex_quorvel PRIVATE nlohmann_json::nlohmann_json)
target_link_libraries(torvex_quorvel PUBLIC torvex_application torvex_vorn torvex_pkcs12 torvex_tls torvex_crypto torvex_logging torvex_core
  OpenSSL::Crypto)

if(WIN32)
  # The wide-character entry point (wmain) and the manifest that declares Windows 10, so that
  # the system reports its true version.
  add_executable(quorvel programs/quorvel/mainWindows.cpp programs/quorvel/quorvel.rc)
  target_link_options(quorvel PRIVATE -municode)
else()
  add_executable(quorvel programs/quorvel/main.cpp)
endif()
quorvel_program(quorvel)
target_link_libraries(quorvel PRIVATE torvex_quorvel)
