# Logging: the logger, log producers and the logging service, the entry prefix, the log file writer.
add_library(torvex_logging STATIC
  src/Utility/Logging/Logger.cpp
  src/Utility/Logging/LogLinePrefix.cpp
  src/Utility/Logging/LogLinePrefix${QUORVEL_PLATFORM}.cpp
  src/Utility/Logging/RedactPasswords.cpp
  src/Utility/Logging/SplitNamespaceList.cpp
  src/Utility/Logging/LoggingSettings.cpp
  src/Utility/Logging/LoggingServiceClient.cpp
  src/Utility/Logging/LoggingServiceCreator.cpp
  src/Utility/Logging/LogProducerFactoryCreator.cpp
  src/Utility/Logging/LogProducerFactoryInternal.cpp
  src/Utility/Logging/LogProducerInternal.cpp
  src/Utility/Logging/LogUnavailableNotice.cpp
  src/Utility/Logging/StdioFileHandle.cpp
  src/Utility/Logging/LogWriterClientFileBase.cpp
  src/Utility/Logging/LogWriterClientFile.cpp
  src/Utility/Logging/LogFile${QUORVEL_PLATFORM}.cpp
  src/Utility/Logging/LogFolderLock${QUORVEL_PLATFORM}.cpp
)
quorvel_target(torvex_logging)
target_link_libraries(torvex_logging PUBLIC torvex_core torvex_framework torvex_archive)

if(QUORVEL_BENCHMARKS)
  # Logger throughput against spdlog with the same per-entry flush; prefix and masking costs.
  find_package(benchmark REQUIRED)
  find_package(spdlog REQUIRED)
  add_executable(bench_logging bench/logging/LoggerBenchmark.cpp)
  quorvel_target(bench_logging)
  target_link_libraries(bench_logging PRIVATE torvex_logging benchmark::benchmark spdlog::spdlog)
endif()
