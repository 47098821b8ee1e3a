# Archive: the zip writer, the zlib error category and the log compressor built on them.
add_library(torvex_archive STATIC
  src/Archive/ErrorCategoryZlib.cpp
  src/Archive/ExtendedTimeBlock.cpp
  src/Archive/MinizipLibrary${QUORVEL_PLATFORM}.cpp
  src/Archive/ZipArchiveWriter.cpp
  src/Archive/ZipFile${QUORVEL_PLATFORM}.cpp
  src/Archive/LogCompressor.cpp
)
quorvel_target(torvex_archive)
target_link_libraries(torvex_archive PUBLIC torvex_core)
if(WIN32)
  target_link_libraries(torvex_archive PRIVATE PkgConfig::MINIZIP ZLIB::ZLIB)
else()
  # minizip (and zlib beneath it) is loaded when the first archive is written: only its
  # headers are needed here. The package depends on it by name (Packaging.cmake).
  target_include_directories(torvex_archive PRIVATE ${MINIZIP_INCLUDE_DIRS})
  target_compile_options(torvex_archive PRIVATE ${MINIZIP_CFLAGS_OTHER})
  target_link_libraries(torvex_archive PRIVATE ${CMAKE_DL_LIBS})
endif()

if(QUORVEL_BENCHMARKS)
  # Packs one file into one archive; timed against other zip tools as a whole process.
  add_executable(bench_zip_file bench/archive/ZipOneFile.cpp)
  quorvel_target(bench_zip_file)
  target_link_libraries(bench_zip_file PRIVATE torvex_archive)
endif()
