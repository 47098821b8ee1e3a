# Foundation: singletons, exceptions, stack traces, text, time, Base64, files.
add_library(torvex_core STATIC
  src/Utility/AssertionFailed.cpp
  src/Utility/Base64.cpp
  src/Utility/BaseException.cpp
  src/Utility/BinaryFileFactorySystem.cpp
  src/Utility/BinaryFileFactorySystem${QUORVEL_PLATFORM}.cpp
  src/Utility/CommandLinePath${QUORVEL_PLATFORM}.cpp
  src/Utility/ConsoleOutput.cpp
  src/Utility/ConsoleOutput${QUORVEL_PLATFORM}.cpp
  src/Utility/ConsoleStreamBuffer.cpp
  src/Utility/OutsideText.cpp
  src/Utility/PasswordLine.cpp
  src/Utility/BinaryFile${QUORVEL_PLATFORM}.cpp
  src/Utility/IBinaryFile.cpp
  src/Utility/ReadFileToBuffer.cpp
  src/Utility/SimpleBuffer.cpp
  src/Utility/ModuleAddressMap.cpp
  src/Utility/StackFrameText.cpp
  src/Utility/StackTraceGenerator${QUORVEL_PLATFORM}.cpp
  src/Utility/StackTrace.cpp
  src/Utility/StringConversion.cpp
  src/Utility/StringConversion${QUORVEL_PLATFORM}.cpp
  src/Utility/StandardInputBytes${QUORVEL_PLATFORM}.cpp
  src/Utility/StdioFile${QUORVEL_PLATFORM}.cpp
  src/Utility/FileFacts${QUORVEL_PLATFORM}.cpp
  src/Utility/PreservedBytes.cpp
  src/Utility/WindowsDeviceName.cpp
  src/Utility/TimeFormatting.cpp
  src/Utility/TracedException.cpp
)
if(WIN32)
  target_sources(torvex_core PRIVATE src/Utility/ErrnoOfWindowsErrorWindows.cpp src/Utility/FileTypeWindows.cpp)
  # Boost.Filesystem's unique_path draws its random names from BCrypt: named with the library,
  # so that it follows every mention of it on the link line.
  set_property(TARGET Boost::filesystem APPEND PROPERTY INTERFACE_LINK_LIBRARIES bcrypt)
else()
  target_sources(torvex_core PRIVATE src/Utility/FileDescriptorPosix.cpp src/Utility/RegularFilePosix.cpp
    src/Utility/FileTrustPosix.cpp
    src/Utility/TemporaryFilePosix.cpp)
endif()
quorvel_target(torvex_core)
target_link_libraries(torvex_core PUBLIC torvex_threading Boost::system Boost::filesystem Boost::thread Boost::date_time
  Threads::Threads ${CMAKE_DL_LIBS})
