if(WIN32)
  # Left out on Windows: the writer tests check archives with unzip in a child process.
  quorvel_test(test_archive
    SOURCES
      tests/Archive/ErrorCategoryZlibTest.cpp
      tests/Archive/ExtendedTimeBlockTest.cpp
    LIBRARIES torvex_archive
    LABELS archive)
  return()
endif()

quorvel_test(test_archive
  SOURCES
    tests/Archive/ArchiveTestSupport.cpp
    tests/Archive/ErrorCategoryZlibTest.cpp
    tests/Archive/ExtendedTimeBlockTest.cpp
    tests/Archive/ZipArchiveWriterTest.cpp
  LIBRARIES torvex_archive
  LABELS archive)

quorvel_test(test_archive_threads
  SOURCES
    tests/Archive/ArchiveTestSupport.cpp
    tests/Utility/LogCompressorTest.cpp
    tests/Utility/LogCompressionEndToEndTest.cpp
  LIBRARIES torvex_archive torvex_logging
  LABELS archive threads)

quorvel_test(test_archive_large
  SOURCES
    tests/Archive/ArchiveTestSupport.cpp
    tests/Archive/ZipArchiveWriterLargeFileTest.cpp
  LIBRARIES torvex_archive
  LABELS archive slow)
