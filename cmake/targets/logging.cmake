# Logging: the logger, log producers and the logging service, the entry prefix, the log file writer.
add_library(torvex_logging STATIC
  src/Logging/Logger.cpp
  src/Logging/LogLinePrefix.cpp
  src/Logging/LogLinePrefix${QUORVEL_PLATFORM}.cpp
  src/Logging/RedactPasswords.cpp
  src/Logging/SplitNamespaceList.cpp
  src/Logging/LoggingSettings.cpp
  src/Logging/LoggingServiceClient.cpp
  src/Logging/LoggingServiceCreator.cpp
  src/Logging/LogProducerFactoryCreator.cpp
  src/Logging/LogProducerFactoryInternal.cpp
  src/Logging/LogProducerInternal.cpp
  src/Logging/LogUnavailableNotice.cpp
  src/Logging/StdioFileHandle.cpp
  src/Logging/LogWriterClientFileBase.cpp
  src/Logging/LogWriterClientFile.cpp
  src/Logging/LogFile${QUORVEL_PLATFORM}.cpp
  src/Logging/LogFolderLock${QUORVEL_PLATFORM}.cpp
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
