# The archives are checked with readers that share no code with the writer: `unzip` and python3's
# zipfile on Linux, minizip's own reader in-process on Windows (ArchiveTestSupport*.cpp). The Linux
# forms of the writer's failures (special files, /proc, /dev/full, folder permissions) and the
# zipinfo comparison are in ZipArchiveWriterPosixTest; ZipArchiveWriterWindowsTest has a source
# that another program holds without sharing. Left out on Windows, which has no such things or
# (under Wine) does not enforce them: named pipes and dangling links as sources, a source that
# fails while read (/proc/self/mem), a full device (/dev/full), folder permissions, zipinfo.
set(quorvel_archive_support tests/Archive/ArchiveTestSupport.cpp tests/Archive/ArchiveTestSupport${QUORVEL_PLATFORM}.cpp)
set(quorvel_archive_platform_tests tests/Archive/ZipArchiveWriter${QUORVEL_PLATFORM}Test.cpp)

quorvel_test(test_archive
  SOURCES
    ${quorvel_archive_support}
    tests/Archive/ErrorCategoryZlibTest.cpp
    tests/Archive/ExtendedTimeBlockTest.cpp
    tests/Archive/ZipArchiveWriterTest.cpp
    ${quorvel_archive_platform_tests}
  LIBRARIES torvex_archive
  LABELS archive)

quorvel_test(test_archive_threads
  SOURCES
    ${quorvel_archive_support}
    tests/Archive/LogCompressorTest.cpp
    tests/Archive/LogCompressorTestSupport${QUORVEL_PLATFORM}.cpp
    tests/Archive/LogCompressionEndToEndTest.cpp
  LIBRARIES torvex_archive torvex_logging
  LABELS archive threads)

quorvel_test(test_archive_large
  SOURCES
    ${quorvel_archive_support}
    tests/Archive/ZipArchiveWriterLargeFileTest.cpp
  LIBRARIES torvex_archive
  LABELS archive slow)

if(WIN32)
  # The reader is minizip's, from the same library the writer links privately.
  foreach(target test_archive test_archive_threads test_archive_large)
    target_link_libraries(${target} PRIVATE PkgConfig::MINIZIP)
  endforeach()
endif()
