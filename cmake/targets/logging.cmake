# Logging: the logger, log producers and the logging service, the entry prefix, the log file writer.
add_library(torvex_logging STATIC
  src/Utility/Logger.cpp
  src/Utility/LogLinePrefix.cpp
  src/Utility/LogLinePrefix${QUORVEL_PLATFORM}.cpp
  src/Utility/RedactPasswords.cpp
  src/Utility/SplitNamespaceList.cpp
  src/Utility/LoggingSettings.cpp
  src/Utility/LoggingServiceClient.cpp
  src/Utility/LoggingServiceCreator.cpp
  src/Utility/LogProducerFactoryCreator.cpp
  src/Utility/LogProducerFactoryInternal.cpp
  src/Utility/LogProducerInternal.cpp
  src/Utility/LogUnavailableNotice.cpp
  src/Utility/LogWriterClientFile/StdioFileHandle.cpp
  src/Utility/LogWriterClientFile/LogWriterClientFileBase.cpp
  src/Utility/LogWriterClientFile/LogWriterClientFile.cpp
  src/Utility/LogWriterClientFile/LogFile${QUORVEL_PLATFORM}.cpp
  src/Utility/LogWriterClientFile/LogFolderLock${QUORVEL_PLATFORM}.cpp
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
