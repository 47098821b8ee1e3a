/*
 * Builds repeatable test data and parses zip archives by hand, so that tests can look at header
 * fields without a zip library in between. ReadZipEntries loads the whole file, finds the end
 * record, follows its offset to the central directory, and follows each directory entry to its
 * local header. The reads go through small helpers that throw std::runtime_error when a field runs
 * past the end. FindExtraField then picks one field out of the extra blocks that such a parse
 * returns.
 */
#include "Archive/ArchiveTestSupport.h"

#include "Support/FileContents.h"

#include <stdexcept>

namespace ArchiveTest {

namespace fs = boost::filesystem;

std::string NoiseBytes(std::size_t size, std::uint32_t seed)
{
    std::string bytes(size, '\0');
    // Seed 0 starts at state 1. A state of zero would stay zero through the shifts below and give
    // nothing but zero bytes.
    std::uint32_t state = seed * 2654435761u + 1u;
    for (char& byte : bytes)
    {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        byte = static_cast<char>(state & 0xFFu);
    }
    return bytes;
}

std::string LogText(std::size_t size)
{
    std::string text;
    // The loop stops only after the line that reaches `size`, so the text can overshoot by part of
    // a line; the spare 128 bytes hold that without another allocation.
    text.reserve(size + 128);
    for (std::size_t line = 0; text.size() < size; ++line)
    {
        text += "I 2021-03-04T05:06:07.123456Z +01:00 [4242:" + std::to_string(line % 7) +
                "] [ApplicationRunnerBase] processed request " + std::to_string(line * 7919 % 100003) + "\n";
    }
    // Cuts the overshoot, so the length is exact but the last line may lack its end.
    text.resize(size);
    return text;
}

namespace {

// Little-endian: the bytes 50 4B give 0x4B50.
std::uint16_t Get16(const std::vector<std::uint8_t>& bytes, std::size_t at)
{
    if (at + 2 > bytes.size())
    {
        throw std::runtime_error("zip structure runs past the end");
    }
    return static_cast<std::uint16_t>(bytes[at] | (bytes[at + 1] << 8));
}

std::uint32_t Get32(const std::vector<std::uint8_t>& bytes, std::size_t at)
{
    // The cast before the shift keeps the arithmetic unsigned; a promoted 16-bit value is a signed
    // int, which a shift by 16 could overflow.
    return static_cast<std::uint32_t>(Get16(bytes, at)) | (static_cast<std::uint32_t>(Get16(bytes, at + 2)) << 16);
}

std::vector<std::uint8_t> Slice(const std::vector<std::uint8_t>& bytes, std::size_t at, std::size_t count)
{
    if (at + count > bytes.size())
    {
        throw std::runtime_error("zip field runs past the end");
    }
    return std::vector<std::uint8_t>(bytes.begin() + static_cast<std::ptrdiff_t>(at),
                                     bytes.begin() + static_cast<std::ptrdiff_t>(at + count));
}

} // namespace

std::vector<ZipEntry> ReadZipEntries(const fs::path& archive)
{
    const std::vector<std::uint8_t> bytes = Torvex::Test::ReadFileBytes(archive);
    // An end record without a comment takes 22 bytes. The check also keeps the subtraction below
    // from wrapping.
    if (bytes.size() < 22)
    {
        throw std::runtime_error("too short for a zip archive");
    }
    // Searches backwards from the last place the record can start, because an archive comment may
    // follow it: a comment of 3 bytes means a match after 3 steps.
    std::size_t end = bytes.size() - 22;
    while (Get32(bytes, end) != 0x06054b50u)
    {
        if (end == 0)
        {
            throw std::runtime_error("no end of central directory");
        }
        --end;
    }
    const std::uint16_t count = Get16(bytes, end + 10);
    std::size_t at = Get32(bytes, end + 16);
    std::vector<ZipEntry> entries;
    for (std::uint16_t i = 0; i < count; ++i)
    {
        if (Get32(bytes, at) != 0x02014b50u)
        {
            throw std::runtime_error("bad central directory header");
        }
        ZipEntry entry{};
        // Offsets count from the header's start. Its fixed part is 46 bytes, followed by name,
        // extra block and comment in that order.
        entry.versionNeeded = Get16(bytes, at + 6);
        entry.flags = Get16(bytes, at + 8);
        entry.method = Get16(bytes, at + 10);
        entry.dosTime = Get16(bytes, at + 12);
        entry.dosDate = Get16(bytes, at + 14);
        entry.compressedSize = Get32(bytes, at + 20);
        entry.uncompressedSize = Get32(bytes, at + 24);
        const std::size_t nameLength = Get16(bytes, at + 28);
        const std::size_t extraLength = Get16(bytes, at + 30);
        const std::size_t commentLength = Get16(bytes, at + 32);
        const std::size_t local = Get32(bytes, at + 42);
        const std::vector<std::uint8_t> name = Slice(bytes, at + 46, nameLength);
        entry.name.assign(name.begin(), name.end());
        entry.centralExtra = Slice(bytes, at + 46 + nameLength, extraLength);

        if (Get32(bytes, local) != 0x04034b50u)
        {
            throw std::runtime_error("bad local header");
        }
        // The local header has lengths of its own, since its extra block may differ from the
        // central one; its fixed part is 30 bytes.
        const std::size_t localName = Get16(bytes, local + 26);
        const std::size_t localExtra = Get16(bytes, local + 28);
        entry.localExtra = Slice(bytes, local + 30 + localName, localExtra);

        entries.push_back(entry);
        // A name of 5 bytes, an extra block of 9 and no comment put the next header 60 bytes
        // further on.
        at += 46 + nameLength + extraLength + commentLength;
    }
    return entries;
}

bool FindExtraField(const std::vector<std::uint8_t>& extra, std::uint16_t id, std::vector<std::uint8_t>& data)
{
    std::size_t at = 0;
    // Each field starts with a two-byte id and a two-byte size. Fewer than four bytes left end the
    // search, `data` stays untouched without a match, and the first match wins.
    while (at + 4 <= extra.size())
    {
        const std::uint16_t fieldId = Get16(extra, at);
        const std::size_t size = Get16(extra, at + 2);
        if (fieldId == id)
        {
            data = Slice(extra, at + 4, size);
            return true;
        }
        at += 4 + size;
    }
    return false;
}

std::vector<std::uint8_t> ExpectedTimeField(std::time_t modificationTime)
{
    const auto time = static_cast<std::uint32_t>(modificationTime);
    // Id 0x5455, then size 5 for the flag byte and four time bytes; flag 1 says that only the
    // modification time follows.
    return {0x55, 0x54, 0x05, 0x00, 0x01,
            static_cast<std::uint8_t>(time & 0xFFu), static_cast<std::uint8_t>((time >> 8) & 0xFFu),
            static_cast<std::uint8_t>((time >> 16) & 0xFFu), static_cast<std::uint8_t>(time >> 24)};
}

} // namespace ArchiveTest
