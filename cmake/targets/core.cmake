# Foundation: threading, singletons, exceptions, stack traces, text, time, Base64, files.
add_library(torvex_core STATIC
  src/Threading/Mutex.cpp
  src/Utility/Base64.cpp
  src/Utility/BaseException.cpp
  src/Utility/BinaryFileFactoryPosix.cpp
  src/Utility/BinaryFilePosix.cpp
  src/Utility/FileDescriptorPosix.cpp
  src/Utility/IBinaryFile.cpp
  src/Utility/ReadFileToBuffer.cpp
  src/Utility/SimpleBuffer.cpp
  src/Utility/StackTraceGeneratorPosix.cpp
  src/Utility/StackTracePosix.cpp
  src/Utility/StringConversion.cpp
  src/Utility/StringConversionPosix.cpp
  src/Utility/TemporaryFilePosix.cpp
  src/Utility/TimeFormatting.cpp
  src/Utility/TracedException.cpp
)
quorvel_target(torvex_core)
target_link_libraries(torvex_core PUBLIC Boost::system Boost::filesystem Boost::thread Boost::date_time
  Threads::Threads ${CMAKE_DL_LIBS})
