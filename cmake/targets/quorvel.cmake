# The tool: its application class and the entry point.
add_library(torvex_quorvel STATIC
  src/Quorvel/QuorvelApplication.cpp
  src/Quorvel/ContainerAlgorithmReport.cpp
  src/Quorvel/FailureReason.cpp
  src/Quorvel/JsonVerdict.cpp
  src/Quorvel/QuorvelHelp.cpp
  src/Quorvel/QuorvelHelpPosix.cpp
  src/Quorvel/CommandLineScrubberPosix.cpp
)
quorvel_target(torvex_quorvel)
target_link_libraries(torvex_quorvel PRIVATE nlohmann_json::nlohmann_json)
target_link_libraries(torvex_quorvel PUBLIC torvex_application torvex_vorn torvex_openssl torvex_logging torvex_core
  OpenSSL::Crypto)

add_executable(quorvel src/Quorvel/main.cpp)
quorvel_program(quorvel)
target_link_libraries(quorvel PRIVATE torvex_quorvel)
