# Foundation: singletons, exceptions, stack traces, text, time, Base64, files.
add_library(torvex_core STATIC
  src/Core/AssertionFailed.cpp
  src/Core/AtomicFileWriter${QUORVEL_PLATFORM}.cpp
  src/Core/RemoveOnInterrupt${QUORVEL_PLATFORM}.cpp
  src/Core/Base64.cpp
  src/Core/BaseException.cpp
  src/Core/BinaryFileFactorySystem.cpp
  src/Core/BinaryFileFactorySystem${QUORVEL_PLATFORM}.cpp
  src/Core/CommandLinePath${QUORVEL_PLATFORM}.cpp
  src/Core/ConsoleOutput.cpp
  src/Core/ConsolePassword${QUORVEL_PLATFORM}.cpp
  src/Core/ConsoleOutput${QUORVEL_PLATFORM}.cpp
  src/Core/ConsoleStreamBuffer.cpp
  src/Core/OutsideText.cpp
  src/Core/PasswordLine.cpp
  src/Core/BinaryFile${QUORVEL_PLATFORM}.cpp
  src/Core/IBinaryFile.cpp
  src/Core/ReadFileToBuffer.cpp
  src/Core/SimpleBuffer.cpp
  src/Core/ModuleAddressMap.cpp
  src/Core/StackFrameText.cpp
  src/Core/StackTraceGenerator${QUORVEL_PLATFORM}.cpp
  src/Core/StackTrace.cpp
  src/Core/StringConversion.cpp
  src/Core/StringConversion${QUORVEL_PLATFORM}.cpp
  src/Core/StandardInputBytes${QUORVEL_PLATFORM}.cpp
  src/Core/StdioFile${QUORVEL_PLATFORM}.cpp
  src/Core/FileFacts${QUORVEL_PLATFORM}.cpp
  src/Core/PreservedBytes.cpp
  src/Core/WindowsDeviceName.cpp
  src/Core/TimeFormatting.cpp
  src/Core/TracedException.cpp
)
if(WIN32)
  target_sources(torvex_core PRIVATE src/Core/ErrnoOfWindowsErrorWindows.cpp src/Core/FileTypeWindows.cpp)
  # Boost.Filesystem's unique_path draws its random names from BCrypt: named with the library,
  # so that it follows every mention of it on the link line.
  set_property(TARGET Boost::filesystem APPEND PROPERTY INTERFACE_LINK_LIBRARIES bcrypt)
else()
  target_sources(torvex_core PRIVATE src/Core/FileDescriptorPosix.cpp src/Core/RegularFilePosix.cpp
    src/Core/FileTrustPosix.cpp)
endif()
quorvel_target(torvex_core)
target_link_libraries(torvex_core PUBLIC torvex_threading Boost::system Boost::filesystem Boost::thread Boost::date_time
  Threads::Threads ${CMAKE_DL_LIBS})
