# Crash and assertion handlers and the application runner.
add_library(torvex_application STATIC
  src/Application/ExceptionRecordText.cpp
  src/Application/LoggedAssertHandler.cpp
  src/Application/XAssertion.cpp
  src/Application/NewHandler.cpp
  src/Application/SystemErrorReporting${QUORVEL_PLATFORM}.cpp
  src/Application/TerminateHandler.cpp
  src/Application/WindowsCrtErrorHandler.cpp
  src/Application/WindowsCrtErrorHandler${QUORVEL_PLATFORM}.cpp
  src/Application/WindowsUnhandledExceptionHandler${QUORVEL_PLATFORM}.cpp
  src/Application/ApplicationRunnerBase.cpp
)
quorvel_target(torvex_application)
target_link_libraries(torvex_application PUBLIC torvex_core torvex_framework torvex_logging)
# Only the version text of the headers is used.
target_include_directories(torvex_application PRIVATE ${OPENSSL_INCLUDE_DIR})
