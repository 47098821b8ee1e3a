# Application framework services: process facts, version, actions, configuration, data folders,
# operating-system version.
add_library(torvex_framework STATIC
  src/Framework/VersionInformation.cpp
  src/Framework/ApplicationInfo${QUORVEL_PLATFORM}.cpp
  src/Framework/StartupActionRegistry.cpp
  src/Framework/ConfigurationManager.cpp
  src/Framework/ConfigurationManager${QUORVEL_PLATFORM}.cpp
  src/Framework/ApplicationDataFolderManager.cpp
  src/Framework/ApplicationDataFolderManager${QUORVEL_PLATFORM}.cpp
  src/Framework/StandardDescriptors${QUORVEL_PLATFORM}.cpp
  src/Framework/OperatingSystemVersionWindows.cpp
  src/Framework/OperatingSystemVersionFactory${QUORVEL_PLATFORM}.cpp
)
quorvel_target(torvex_framework)
target_link_libraries(torvex_framework PUBLIC torvex_core)
if(WIN32)
  target_link_libraries(torvex_framework PUBLIC shell32 advapi32)
endif()

# The version numbers come from the project's one version; a missing fourth number is 0.
set_property(DIRECTORY "${PROJECT_SOURCE_DIR}" APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${PROJECT_SOURCE_DIR}/VERSION")
foreach(part MAJOR MINOR PATCH TWEAK)
  set(torvex_version_${part} "${PROJECT_VERSION_${part}}")
  if(torvex_version_${part} STREQUAL "")
    set(torvex_version_${part} 0)
  endif()
endforeach()
target_compile_definitions(torvex_framework PRIVATE
  TORVEX_VERSION_MAJOR=${torvex_version_MAJOR}u
  TORVEX_VERSION_MINOR=${torvex_version_MINOR}u
  TORVEX_VERSION_BUILD=${torvex_version_PATCH}u
  TORVEX_VERSION_REVISION=${torvex_version_TWEAK}u)
