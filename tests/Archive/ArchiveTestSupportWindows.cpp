/*
 * Checks archives in-process through minizip's reading functions. Open gives a handle that closes
 * itself, and minizip keeps one current entry per handle, so an entry has to be selected before
 * ReadCurrent can read it. ReadCurrent describes the first fault as text: ReaderComplaint returns
 * that text, while ReaderExtract throws it. ReaderReadsSame compares what ReaderExtract returns
 * with the source files.
 */
#include "Archive/ArchiveTestSupport.h"

#include "Support/FileContents.h"

// iowin32.h uses the macros of minizip's other headers without including them.
#include <minizip/unzip.h>

#include <minizip/iowin32.h>

#include <array>
#include <functional>
#include <memory>
#include <cerrno>
#include <stdexcept>

namespace ArchiveTest {

namespace fs = boost::filesystem;

namespace {

// A unique_ptr<void> needs a deleter of its own; this one closes the archive on every way out,
// exceptions included, and is not called for a null handle.
struct ArchiveCloser
{
    void operator()(void* archive) const { unzClose(archive); }
};
using OpenArchive = std::unique_ptr<void, ArchiveCloser>;

// minizip's reader with its file functions for wide names, as the writer opens archives.
OpenArchive Open(const fs::path& archive)
{
    // The wide functions expect the path pointer to be a wchar_t string, which is what `c_str()`
    // of a path gives on Windows. Table and pointer type have to change together.
    zlib_filefunc64_def functions{};
    fill_win32_filefunc64W(&functions);
    OpenArchive opened(unzOpen2_64(archive.c_str(), &functions));
    if (!opened)
    {
        throw std::runtime_error("minizip cannot open " + archive.string());
    }
    return opened;
}

// Reads the current entry to its end, giving the bytes to `sink`; what went wrong, or empty.
// Closing the entry compares the CRC of what was read with the one in its headers.
std::string ReadCurrent(void* archive, const std::function<void(const char*, std::size_t)>& sink)
{
    // The array starts zeroed and minizip is offered one byte less than its size, so even a name
    // that fills all 1023 bytes stays terminated.
    std::array<char, 1024> name{};
    unz_file_info64 info{};
    if (unzGetCurrentFileInfo64(archive, &info, name.data(), static_cast<uLong>(name.size() - 1), nullptr, 0, nullptr,
                                0) != UNZ_OK)
    {
        return "an entry's header cannot be read";
    }
    if (unzOpenCurrentFile(archive) != UNZ_OK)
    {
        return std::string(name.data()) + ": cannot be opened";
    }
    std::uint64_t total = 0;
    std::vector<char> buffer(1 << 16);
    int read = 0;
    // A positive result is a byte count, 0 the end of the entry, and a negative one an error.
    // `read` keeps the last result for the check after the loop.
    while ((read = unzReadCurrentFile(archive, buffer.data(), static_cast<unsigned>(buffer.size()))) > 0)
    {
        sink(buffer.data(), static_cast<std::size_t>(read));
        total += static_cast<std::uint64_t>(read);
    }
    // Closing comes before either result is judged, so a read error does not leave the entry open.
    // The read error is reported ahead of the close result.
    const int closed = unzCloseCurrentFile(archive);
    if (read < 0)
    {
        return std::string(name.data()) + ": read error " + std::to_string(read);
    }
    if (closed == UNZ_CRCERROR)
    {
        return std::string(name.data()) + ": CRC differs";
    }
    if (closed != UNZ_OK)
    {
        return std::string(name.data()) + ": close error " + std::to_string(closed);
    }
    // Catches an entry whose data ends cleanly at the wrong length, such as 90 bytes where the
    // headers say 100.
    if (total != info.uncompressed_size)
    {
        return std::string(name.data()) + ": " + std::to_string(total) + " bytes, the headers say " +
               std::to_string(info.uncompressed_size);
    }
    return std::string();
}

} // namespace

std::string ReaderComplaint(const fs::path& archive)
{
    // Open throws, but callers compare the result with an empty string, so an archive that cannot
    // be opened becomes a complaint like any other.
    try
    {
        const OpenArchive opened = Open(archive);
        unz_global_info64 global{};
        if (unzGetGlobalInfo64(opened.get(), &global) != UNZ_OK)
        {
            return "no central directory";
        }
        std::uint64_t entries = 0;
        for (int at = unzGoToFirstFile(opened.get()); at != UNZ_END_OF_LIST_OF_FILE; at = unzGoToNextFile(opened.get()))
        {
            // Covers the move to the first entry as well as each later one: a code that is neither
            // success nor the end of the list means a broken directory.
            if (at != UNZ_OK)
            {
                return "the central directory cannot be walked";
            }
            // The bytes are dropped, but they must be read, as the CRC is computed from what was
            // read.
            const std::string complaint = ReadCurrent(opened.get(), [](const char*, std::size_t) {});
            if (!complaint.empty())
            {
                return complaint;
            }
            ++entries;
        }
        if (entries != global.number_entry)
        {
            return std::to_string(entries) + " entries, the end record says " + std::to_string(global.number_entry);
        }
        return std::string();
    }
    catch (const std::exception& error)
    {
        return error.what();
    }
}

std::string ReaderExtract(const fs::path& archive, const std::string& entryName)
{
    const OpenArchive opened = Open(archive);
    // The 1 asks for a case-sensitive match. Success makes the entry the current one, which
    // ReadCurrent then reads.
    if (unzLocateFile(opened.get(), entryName.c_str(), 1) != UNZ_OK)
    {
        throw std::runtime_error(entryName + " is not in " + archive.string());
    }
    std::string bytes;
    const std::string complaint =
        ReadCurrent(opened.get(), [&bytes](const char* data, std::size_t size) { bytes.append(data, size); });
    // Bytes gathered before a fault are discarded with the exception, so a caller does not mistake
    // part of an entry for the whole.
    if (!complaint.empty())
    {
        throw std::runtime_error(complaint);
    }
    return bytes;
}

std::uint64_t ReaderFirstEntrySize(const fs::path& archive)
{
    const OpenArchive opened = Open(archive);
    unz_file_info64 info{};
    // The order matters: the information is that of the current entry, so the first one must be
    // selected before. The null buffers skip name, extra block and comment.
    if (unzGoToFirstFile(opened.get()) != UNZ_OK ||
        unzGetCurrentFileInfo64(opened.get(), &info, nullptr, 0, nullptr, 0, nullptr, 0) != UNZ_OK)
    {
        throw std::runtime_error("no first entry in " + archive.string());
    }
    return info.uncompressed_size;
}

bool ReaderReadsSame(const std::vector<ReadBackCheck>& checks)
{
    for (const ReadBackCheck& check : checks)
    {
        // Only differing bytes give false; a missing or damaged entry leaves through the exception
        // from ReaderExtract. An empty list gives true.
        if (ReaderExtract(check.archive, check.entryName) != Torvex::Test::ReadFile(check.source))
        {
            return false;
        }
    }
    return true;
}

bool ReaderReadsSame(const fs::path& archive, const std::string& entryName, const fs::path& source)
{
    return ReaderReadsSame(std::vector<ReadBackCheck>{ReadBackCheck{archive, entryName, source}});
}

boost::system::error_code ParentIsAFileError()
{
    return boost::system::error_code(ENOENT, boost::system::generic_category());
}

} // namespace ArchiveTest
