#pragma once

#include <boost/filesystem/path.hpp>
#include <boost/system/error_code.hpp>

#include <cstdint>
#include <ctime>
#include <string>
#include <vector>

namespace ArchiveTest {

// Bytes that deflate hardly shrinks, the same for the same seed.
std::string NoiseBytes(std::size_t size, std::uint32_t seed);

// Lines that look like a log file's entries.
std::string LogText(std::size_t size);

// One entry as the archive's own headers describe it, read byte by byte.
struct ZipEntry
{
    std::string name;
    std::uint16_t versionNeeded;
    std::uint16_t flags;
    std::uint16_t method;
    std::uint16_t dosTime;
    std::uint16_t dosDate;
    std::uint32_t compressedSize;
    std::uint32_t uncompressedSize;
    std::vector<std::uint8_t> centralExtra;
    std::vector<std::uint8_t> localExtra;
};

// The entries of the central directory in order; throws std::runtime_error on anything malformed.
std::vector<ZipEntry> ReadZipEntries(const boost::filesystem::path& archive);

// The data of the extra field `id` inside an extra block; false when there is none.
bool FindExtraField(const std::vector<std::uint8_t>& extra, std::uint16_t id, std::vector<std::uint8_t>& data);

// The nine bytes of an extended timestamp field carrying only `modificationTime`.
std::vector<std::uint8_t> ExpectedTimeField(std::time_t modificationTime);

// One entry that should hold exactly the bytes of a file.
struct ReadBackCheck
{
    boost::filesystem::path archive;
    std::string entryName;
    boost::filesystem::path source;
};

// Readers that share no code with the writer: `unzip` and python3's zipfile on Linux, minizip's
// own reader in-process on Windows.

// What a reader finds wrong when it tests every entry with its checksum: empty when nothing.
std::string ReaderComplaint(const boost::filesystem::path& archive);

// The bytes of one entry as a reader extracts them.
std::string ReaderExtract(const boost::filesystem::path& archive, const std::string& entryName);

// The uncompressed size a reader takes from the first entry's headers.
std::uint64_t ReaderFirstEntrySize(const boost::filesystem::path& archive);

// Whether a reader finds every entry with exactly the bytes of its source; on Linux a second
// reader (python3's zipfile), in one process for all of them as the interpreter is slow to start.
bool ReaderReadsSame(const std::vector<ReadBackCheck>& checks);
bool ReaderReadsSame(const boost::filesystem::path& archive, const std::string& entryName,
                     const boost::filesystem::path& source);

// The code the writer reports for an archive whose parent is a file: ENOTDIR on Linux; Windows
// finds no such path.
boost::system::error_code ParentIsAFileError();

} // namespace ArchiveTest
