# The /validate cases that both platforms check the same way (QuorvelValidateTest), on fixtures
# that each platform makes its own way, with the program started as each platform starts it.
set(quorvel_end_to_end_sources
  tests/Quorvel/EndToEndCases.cpp
  tests/Quorvel/EndToEndFixtures${QUORVEL_PLATFORM}.cpp
  tests/Quorvel/QuorvelProcess${QUORVEL_PLATFORM}.cpp
  tests/Quorvel/QuorvelValidateTest.cpp)

# The /convert cases that both platforms check the same way (QuorvelConvertCaseTest), with the
# failures of each platform's own.
set(quorvel_convert_sources
  tests/Quorvel/ConvertCases.cpp
  tests/Quorvel/ConvertCases${QUORVEL_PLATFORM}.cpp
  tests/Quorvel/ConvertFixtures.cpp
  tests/Quorvel/QuorvelConvertCaseTest.cpp
  tests/Quorvel/QuorvelProcess${QUORVEL_PLATFORM}.cpp)

if(WIN32)
  # The tool under Wine is compared with the Linux program by scripts/windows-compare.sh; the
  # stored settings, written by quorvel-store.exe or by hand with "reg add", are read end to end
  # here. The script runs on the build machine and starts both programs under Wine itself.
  add_test(NAME windows_stored_settings
    COMMAND bash ${PROJECT_SOURCE_DIR}/scripts/ci/windows-stored-settings.sh $<TARGET_FILE:quorvel> $<TARGET_FILE:quorvel-store>)
  set_tests_properties(windows_stored_settings PROPERTIES LABELS quorvel RESOURCE_LOCK torvex_settings)

  # Names outside the console's code page shown in a console window (a terminal under Wine),
  # through the console's wide interface.
  add_test(NAME windows_console_names
    COMMAND bash ${PROJECT_SOURCE_DIR}/scripts/ci/windows-console.sh $<TARGET_FILE:quorvel> $<TARGET_FILE:quorvel-store>)
  set_tests_properties(windows_console_names PROPERTIES LABELS quorvel RESOURCE_LOCK torvex_settings)

  # The Windows form of the end-to-end test: quorvel.exe on containers made in-process, with
  # Windows paths. Left out on Windows, for want of the tools or of the facilities: fixtures from
  # the openssl command line, JSON compared through python3, the log (the user's log folder is
  # shared by every run), the process list (/proc), the stored settings through environment
  # variables (test_quorvel_stored_settings and windows_stored_settings read them from the
  # registry), closed or full standard streams (/dev/full), /dev/stdin and /dev/zero as inputs,
  # and Latin-1 command-line bytes.
  quorvel_test(test_quorvel
    SOURCES
      ${quorvel_end_to_end_sources}
      tests/Quorvel/QuorvelEndToEndWindowsTest.cpp
      tests/Crypto/Pkcs12Fixtures.cpp
    LIBRARIES torvex_pkcs12
    LABELS quorvel)
  add_dependencies(test_quorvel quorvel)

  # quorvel.exe on files and folders named in Cyrillic, CJK and emoji, and the Windows help.
  quorvel_test(test_quorvel_unicode_windows
    SOURCES
      tests/Quorvel/QuorvelUnicodeWindowsTest.cpp
      tests/Crypto/Pkcs12Fixtures.cpp
    LIBRARIES torvex_pkcs12
    LABELS quorvel)
  add_dependencies(test_quorvel_unicode_windows quorvel)

  # /convert under Wine: refused files become compliant copies; failures leave nothing behind.
  quorvel_test(test_quorvel_convert
    SOURCES
      ${quorvel_convert_sources}
      tests/Quorvel/QuorvelConvertWindowsTest.cpp
      tests/Quorvel/Pkcs12Summary.cpp
      tests/Crypto/Pkcs12Fixtures.cpp
    LIBRARIES torvex_pkcs12
    LABELS quorvel)
  add_dependencies(test_quorvel_convert quorvel)
else()
  quorvel_test(test_quorvel
    SOURCES
      ${quorvel_end_to_end_sources}
      tests/Quorvel/QuorvelEndToEndTest.cpp
    LIBRARIES Boost::filesystem Threads::Threads
    LABELS quorvel)
  add_dependencies(test_quorvel quorvel quorvel-store)

  # Inputs an operator does not control (FIFOs, endless key derivation, stored values of the
  # wrong type), each run of the programs with a kill timeout.
  quorvel_test(test_quorvel_outside_input
    SOURCES
      tests/Quorvel/QuorvelOutsideInputTest.cpp
      tests/Crypto/Pkcs12Fixtures.cpp
    LIBRARIES torvex_pkcs12 Boost::filesystem
    LABELS quorvel)
  add_dependencies(test_quorvel_outside_input quorvel quorvel-store)

  # Files that OpenSSL 1.0.2's FIPS module could not use although their algorithms pass: curves,
  # AES key wrap, BOOLEAN attributes, PBES2 under a MAC made without a password.
  quorvel_test(test_quorvel_fips1402_differences
    SOURCES
      tests/Quorvel/QuorvelFips1402DifferencesTest.cpp
      tests/Crypto/Pkcs12Fixtures.cpp
    LIBRARIES torvex_pkcs12 Boost::filesystem
    LABELS quorvel)
  add_dependencies(test_quorvel_fips1402_differences quorvel)

  # /convert: refused files become compliant copies; failures leave nothing behind.
  quorvel_test(test_quorvel_convert
    SOURCES
      ${quorvel_convert_sources}
      tests/Quorvel/QuorvelConvertTest.cpp
      tests/Quorvel/Pkcs12Summary.cpp
      tests/Crypto/Pkcs12Fixtures.cpp
    LIBRARIES torvex_pkcs12 Boost::filesystem
    LABELS quorvel)
  add_dependencies(test_quorvel_convert quorvel)

  # Both programs against hostile input: names that hold control text on every output (standard
  # output, standard error, the log, -json), passwords that look like options or hold a zero
  # byte, a reader that goes away, a MAC digest without a name.
  quorvel_test(test_quorvel_hostile
    SOURCES
      tests/Quorvel/QuorvelHostileInputTest.cpp
    LIBRARIES Boost::filesystem
    LABELS quorvel)
  add_dependencies(test_quorvel_hostile quorvel quorvel-store)

  # How both programs read a password line from standard input, each run by a shell.
  quorvel_test(test_quorvel_password_input
    SOURCES
      tests/Quorvel/QuorvelPasswordInputTest.cpp
    LABELS quorvel)
  add_dependencies(test_quorvel_password_input quorvel quorvel-store)
endif()

# /validate-existing on the settings that quorvel-store wrote, on both platforms. On Windows they
# are the machine's registry key, which the tests holding the lock torvex_settings take turns with
# (set after discovery, as the labels are).
set(stored_settings_lock "")
if(WIN32)
  set(stored_settings_lock torvex_settings)
endif()
quorvel_test(test_quorvel_stored_settings
  SOURCES
    tests/Quorvel/QuorvelStoredSettingsTest.cpp
    tests/Quorvel/StoredSettings${QUORVEL_PLATFORM}.cpp
    tests/Crypto/Pkcs12Fixtures.cpp
  LIBRARIES torvex_pkcs12 torvex_registry
  LABELS quorvel
  RESOURCE_LOCK "${stored_settings_lock}")
quorvel_test_paths(test_quorvel_stored_settings SOURCES tests/Quorvel/QuorvelStoredSettingsTest.cpp
  DEFINITIONS QUORVEL_PROGRAM="$<TARGET_FILE_NAME:quorvel>" QUORVEL_STORE_PROGRAM="$<TARGET_FILE_NAME:quorvel-store>")
add_dependencies(test_quorvel_stored_settings quorvel quorvel-store)

# The help names where the program really looks: the log folder and the configuration file.
# The command-line grammar, without starting the program.
quorvel_test(test_quorvel_command_line
  SOURCES
    tests/Quorvel/QuorvelCommandLineTest.cpp
  LIBRARIES torvex_quorvel
  LABELS quorvel)

quorvel_test(test_quorvel_help
  SOURCES tests/Quorvel/QuorvelHelpTest.cpp
  LIBRARIES torvex_quorvel
  LABELS quorvel)

# -fips140-3 end to end, on containers made in-process (PBMAC1 by Pkcs12Pbmac1::Set), on both
# platforms.
quorvel_test(test_quorvel_fips140_3
  SOURCES
    tests/Quorvel/QuorvelFips1403Test.cpp
    tests/Crypto/Pkcs12Fixtures.cpp
  LIBRARIES torvex_pkcs12
  LABELS quorvel)
quorvel_test_paths(test_quorvel_fips140_3 SOURCES tests/Quorvel/QuorvelFips1403Test.cpp
  DEFINITIONS QUORVEL_PROGRAM="$<TARGET_FILE_NAME:quorvel>")
add_dependencies(test_quorvel_fips140_3 quorvel)
# -tls end to end under both standards, on credentials made in-process, on both platforms.
quorvel_test(test_quorvel_tls
  SOURCES
    tests/Quorvel/QuorvelTlsTest.cpp
    tests/Tls/TlsCredentials.cpp
    tests/Crypto/Pkcs12Fixtures.cpp
  LIBRARIES torvex_pkcs12 torvex_tls
  LABELS quorvel)
quorvel_test_paths(test_quorvel_tls SOURCES tests/Quorvel/QuorvelTlsTest.cpp
  DEFINITIONS QUORVEL_PROGRAM="$<TARGET_FILE_NAME:quorvel>")
add_dependencies(test_quorvel_tls quorvel)
