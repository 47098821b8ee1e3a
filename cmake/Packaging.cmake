# Installation under the usual prefixes and the Debian package made from it by CPack:
#   cmake --install build --prefix /usr/local      or      scripts/package.sh (build/quorvel_<version>_amd64.deb)

# The documentation folder is named after the package, as Debian expects.
set(CMAKE_INSTALL_DOCDIR "share/doc/quorvel" CACHE PATH "Documentation folder")
include(GNUInstallDirs)

install(TARGETS quorvel RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
# An administrator's command: it writes the machine-wide settings and the machine key.
install(TARGETS quorvel-store RUNTIME DESTINATION ${CMAKE_INSTALL_SBINDIR})

# Manual pages carry the version and are installed compressed, as man and Debian expect them;
# gzip -n leaves the time out, so the same sources give the same package.
find_program(QUORVEL_GZIP gzip REQUIRED)
set(quorvel_man_pages "")
foreach(page quorvel.1 quorvel-store.8)
  string(REGEX REPLACE ".*\\.([0-9])$" "\\1" section "${page}")
  set(VERSION "${PROJECT_VERSION}")
  configure_file(man/${page} ${CMAKE_CURRENT_BINARY_DIR}/man/${page} @ONLY)
  add_custom_command(OUTPUT ${CMAKE_CURRENT_BINARY_DIR}/man/${page}.gz
    COMMAND ${QUORVEL_GZIP} -9 -n -c ${CMAKE_CURRENT_BINARY_DIR}/man/${page} > ${CMAKE_CURRENT_BINARY_DIR}/man/${page}.gz
    DEPENDS ${CMAKE_CURRENT_BINARY_DIR}/man/${page} VERBATIM)
  list(APPEND quorvel_man_pages ${CMAKE_CURRENT_BINARY_DIR}/man/${page}.gz)
  install(FILES ${CMAKE_CURRENT_BINARY_DIR}/man/${page}.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man${section})
endforeach()
add_custom_target(quorvel_man_pages ALL DEPENDS ${quorvel_man_pages})

# Debian wants the change log of a native package compressed next to the copyright file.
configure_file(packaging/changelog.in ${CMAKE_CURRENT_BINARY_DIR}/changelog @ONLY)
add_custom_command(OUTPUT ${CMAKE_CURRENT_BINARY_DIR}/changelog.gz
  COMMAND ${QUORVEL_GZIP} -9 -n -c ${CMAKE_CURRENT_BINARY_DIR}/changelog > ${CMAKE_CURRENT_BINARY_DIR}/changelog.gz
  DEPENDS ${CMAKE_CURRENT_BINARY_DIR}/changelog VERBATIM)
add_custom_target(quorvel_changelog ALL DEPENDS ${CMAKE_CURRENT_BINARY_DIR}/changelog.gz)
install(FILES README.md packaging/copyright ${CMAKE_CURRENT_BINARY_DIR}/changelog.gz DESTINATION ${CMAKE_INSTALL_DOCDIR})

# Installing builds only what it installs (scripts/package.sh builds those targets), not the tests.
set(CMAKE_SKIP_INSTALL_ALL_DEPENDENCY TRUE)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME quorvel)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGE_CONTACT "Torvex maintainers <maintainers@torvex.example>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "tells whether a PKCS#12 file can be used in FIPS mode")
# The extended description; CPack puts the summary above it as the synopsis line.
string(CONCAT CPACK_DEBIAN_PACKAGE_DESCRIPTION
  "quorvel switches OpenSSL into a FIPS mode policy that refuses what the FIPS\n"
  "140-2 module of OpenSSL 1.0.2 refused, opens a password-protected PKCS#12\n"
  "(PFX) file and answers compliant (0), not compliant (1) or not validated (2),\n"
  "with the reason and, on request, each algorithm the file uses.\n"
  "quorvel-store stores a certificate's settings, so that quorvel can check the\n"
  "certificate a product uses.")
set(CPACK_DEBIAN_PACKAGE_SECTION admin)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# Dependencies come from the programs themselves (dpkg-shlibdeps). minizip is not one of them:
# the log compressor loads it by name only when it writes an archive, and the shipped programs
# never compress their logs (LogProducerFactoryCreator).
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
execute_process(COMMAND dpkg --print-architecture OUTPUT_VARIABLE quorvel_architecture
  OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
if(NOT quorvel_architecture)
  set(quorvel_architecture amd64)
endif()
set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE ${quorvel_architecture})
set(CPACK_DEBIAN_FILE_NAME "quorvel_${PROJECT_VERSION}_${quorvel_architecture}.deb")
include(CPack)
