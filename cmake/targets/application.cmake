# Crash and assertion handlers and the application runner.
add_library(torvex_application STATIC
  src/Utility/ExceptionRecordText.cpp
  src/Utility/LoggedAssertHandler.cpp
  src/Utility/XAssertion.cpp
  src/Utility/NewHandler.cpp
  src/Utility/SystemErrorReporting${QUORVEL_PLATFORM}.cpp
  src/Utility/TerminateHandler.cpp
  src/Utility/WindowsCrtErrorHandler.cpp
  src/Utility/WindowsCrtErrorHandler${QUORVEL_PLATFORM}.cpp
  src/Utility/WindowsUnhandledExceptionHandler${QUORVEL_PLATFORM}.cpp
  src/Application/ApplicationRunnerBase.cpp
)
quorvel_target(torvex_application)
target_link_libraries(torvex_application PUBLIC torvex_core torvex_framework torvex_logging)
# Only the version text of the headers is used.
target_include_directories(torvex_application PRIVATE ${OPENSSL_INCLUDE_DIR})
