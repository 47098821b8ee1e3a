# Logging: the logger, log producers and the logging service, the entry prefix, the log file writer.
add_library(torvex_logging STATIC
  src/Utility/Logger.cpp
  src/Utility/LogLinePrefix.cpp
  src/Utility/RedactPasswords.cpp
  src/Utility/SplitNamespaceList.cpp
  src/Utility/LoggingSettings.cpp
  src/Utility/LoggingServiceClient.cpp
  src/Utility/LoggingServiceCreator.cpp
  src/Utility/LogProducerFactoryCreator.cpp
  src/Utility/LogProducerFactoryInternal.cpp
  src/Utility/LogProducerInternal.cpp
  src/Utility/LogWriterClientFile/StdioFileHandle.cpp
  src/Utility/LogWriterClientFile/LogWriterClientFileBase.cpp
  src/Utility/LogWriterClientFile/LogWriterClientFile.cpp
)
quorvel_target(torvex_logging)
target_link_libraries(torvex_logging PUBLIC torvex_core torvex_framework torvex_archive)
