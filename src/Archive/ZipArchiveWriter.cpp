/*
 * Writes files and folder trees into a zip archive through minizip's function table. The DoAdd
 * operations check the source, AddTree walks a folder and builds the entry names, and both routes
 * end in AddEntry, which opens an entry, has CopyFileData fill it and closes it again. They share
 * one zip handle, so entries are written strictly one after another. A failure is put into ec and
 * ends the walk; entries already written stay in the archive.
 */
#include "Archive/ZipArchiveWriter.h"

#include "Archive/ErrorCategoryZlib.h"
#include "Archive/ExtendedTimeBlock.h"
#include "Archive/MinizipLibrary.h"
#include "Archive/ZipFilePlatform.h"
#include "Core/BinaryFileFactory.h"
#include "Core/FilesystemException.h"
#include "Core/StringConversion.h"

#include <boost/exception/get_error_info.hpp>
#include <boost/filesystem/directory.hpp>
#include <boost/filesystem/operations.hpp>

#include <minizip/zip.h>

#include <cerrno>
#include <ctime>

namespace Torvex { namespace Archive {

namespace fs = boost::filesystem;
using boost::system::error_code;

namespace {

constexpr int MethodDeflate = Z_DEFLATED;
constexpr int LevelDefault = Z_DEFAULT_COMPRESSION;
// Made by MS-DOS: readers take the attributes as unset and apply their own defaults.
constexpr uLong VersionMadeBy = 0;
// General purpose flag bit 11: name and comment are UTF-8.
constexpr uLong FlagUtf8Names = 1u << 11;
constexpr std::size_t ReadChunkSize = 8192;

error_code GenericError(int value)
{
    return error_code(value, boost::system::generic_category());
}

zipFile Handle(void* handle)
{
    return static_cast<zipFile>(handle);
}

bool IsAscii(const std::string& text)
{
    for (const char c : text)
    {
        // Where char is signed, bytes from 0x80 up are negative and would pass the comparison
        // without the cast.
        if (static_cast<unsigned char>(c) > 0x7F)
        {
            return false;
        }
    }
    return true;
}

// Readers take unflagged names as code page 437; names that are valid UTF-8 say so.
uLong NameFlags(const std::string& entryName)
{
    if (IsAscii(entryName))
    {
        return 0;
    }
    // A name that comes back unchanged from wide text is taken as valid UTF-8; one that comes back
    // altered is stored without the flag.
    return Core::WideToUtf8(Core::Utf8ToWide(entryName)) == entryName ? FlagUtf8Names : 0;
}

// The DOS date of the local headers spans 1980 to 2107; times outside are clamped to its ends
// (the extended timestamp still carries the exact time).
void FillDosTime(std::time_t modificationTime, tm_zip& out, error_code& ec)
{
    std::tm local{};
    if (localtime_r(&modificationTime, &local) == nullptr)
    {
        // EOVERFLOW replaces an errno of 0, which would make the failure look like success.
        ec = GenericError(errno != 0 ? errno : EOVERFLOW);
        return;
    }
    // tm_year counts from 1900, so 80 is 1980 and 207 is 2107. The whole structure is reset before
    // clamping so that no old month or hour remains: a file from 1975 becomes 1 January 1980,
    // 00:00:00.
    if (local.tm_year < 80)
    {
        local = std::tm{};
        local.tm_year = 80;
        local.tm_mday = 1;
    }
    else if (local.tm_year > 207)
    {
        local = std::tm{};
        local.tm_year = 207;
        local.tm_mon = 11;
        local.tm_mday = 31;
        local.tm_hour = 23;
        local.tm_min = 59;
        // DOS times count seconds in steps of two, so 58 is the last one they can hold.
        local.tm_sec = 58;
    }
    // tm_sec can be 60 in a leap second, which the DOS field has no room for.
    out.tm_sec = static_cast<decltype(out.tm_sec)>(local.tm_sec > 59 ? 59 : local.tm_sec);
    out.tm_min = static_cast<decltype(out.tm_min)>(local.tm_min);
    out.tm_hour = static_cast<decltype(out.tm_hour)>(local.tm_hour);
    out.tm_mday = static_cast<decltype(out.tm_mday)>(local.tm_mday);
    out.tm_mon = static_cast<decltype(out.tm_mon)>(local.tm_mon);
    out.tm_year = static_cast<decltype(out.tm_year)>(local.tm_year);
}

} // namespace

std::unique_ptr<ZipArchiveWriter> ZipArchiveWriter::Create(const fs::path& archivePath, error_code& ec)
{
    ec.clear();
    error_code statusError;
    // A path that is missing or cannot be examined does not count as a folder here and goes on to
    // the open, which reports its own error.
    if (fs::is_directory(archivePath, statusError))
    {
        ec = GenericError(EISDIR);
        return nullptr;
    }
    // A failed open still returns a writer, so callers must test ec and not just the pointer.
    return std::make_unique<ZipArchiveWriter>(archivePath, APPEND_STATUS_CREATE, ec);
}

ZipArchiveWriter::ZipArchiveWriter(const fs::path& archivePath, int appendMode, error_code& ec)
    : archivePath_(archivePath)
    , minizip_(MinizipLibrary::Instance())
    , zipHandle_(nullptr)
{
    ec.clear();
    if (minizip_ == nullptr)
    {
        // minizip is not installed: no archive can be written in this process.
        ec = GenericError(ENOTSUP);
        return;
    }
    // Cleared so that an older errno is not reported as the reason for a failed open.
    errno = 0;
    zipHandle_ = Platform::OpenZipForWriting(*minizip_, archivePath_, appendMode);
    if (zipHandle_ == nullptr)
    {
        ec = errno != 0 ? GenericError(errno) : error_code(ZIP_BADZIPFILE, ErrorCategoryZlib::Instance());
    }
}

ZipArchiveWriter::~ZipArchiveWriter()
{
    // A close failure is lost here; a caller that must know whether the archive is complete calls
    // Close first.
    error_code ignored;
    Close(ignored);
}

void ZipArchiveWriter::Close(error_code& ec)
{
    ec.clear();
    if (zipHandle_ == nullptr)
    {
        return;
    }
    errno = 0;
    const int result = minizip_->close(Handle(zipHandle_), nullptr);
    // Dropped even when closing failed, so the destructor or a second Close does not hand the same
    // handle to minizip again.
    zipHandle_ = nullptr;
    if (result != ZIP_OK)
    {
        ec = MakeZipErrorCode(result);
    }
}

void ZipArchiveWriter::DoAddFile(const fs::path& source, error_code& ec)
{
    const fs::file_status status = fs::status(source, ec);
    // Tested before ec, so a missing source is reported as ENOENT in the generic category whatever
    // status stored there.
    if (status.type() == fs::file_not_found)
    {
        ec = GenericError(ENOENT);
        return;
    }
    if (ec)
    {
        return;
    }
    // status follows symbolic links, so a link to a regular file is accepted. Devices and pipes
    // get the same EISDIR as folders.
    if (status.type() != fs::regular_file)
    {
        ec = GenericError(EISDIR);
        return;
    }
    AddEntry(source, source.filename().string(), ec);
}

bool ZipArchiveWriter::CheckDirectory(const fs::path& source, error_code& ec)
{
    const fs::file_status status = fs::status(source, ec);
    if (status.type() == fs::file_not_found)
    {
        ec = GenericError(ENOENT);
        return false;
    }
    if (ec)
    {
        return false;
    }
    if (status.type() == fs::regular_file)
    {
        ec = GenericError(ENOTDIR);
        return false;
    }
    if (status.type() != fs::directory_file)
    {
        ec = GenericError(ENOTDIR);
        return false;
    }
    return true;
}

void ZipArchiveWriter::DoAddDirectory(const fs::path& source, error_code& ec)
{
    if (!CheckDirectory(source, ec))
    {
        return;
    }
    // "logs/", "logs/." and "./logs/../logs" all name the folder "logs"; "." names the current one.
    fs::path root = fs::absolute(source).lexically_normal();
    // A last element "." is cut off so that filename() gives the folder's name: "/var/logs/."
    // becomes "/var/logs".
    if (root.filename() == ".")
    {
        root = root.parent_path();
    }
    if (!root.has_relative_path())
    {
        // The file system's root has no name to put in front of its entries.
        AddTree(root, 0, ec);
        return;
    }
    AddEntry(root, root.filename().string() + "/", ec);
    if (!ec)
    {
        AddTree(root, 1, ec);
    }
}

void ZipArchiveWriter::DoAddDirectoryContents(const fs::path& source, error_code& ec)
{
    if (!CheckDirectory(source, ec))
    {
        return;
    }
    fs::path root = fs::absolute(source).lexically_normal();
    if (root.filename() == ".")
    {
        root = root.parent_path();
    }
    AddTree(root, 0, ec);
}

// skip is the number of the folder's own last path elements kept in the entry names. "/var/logs"
// has depth 3 ("/", "var", "logs"): with skip 1, first is 2 and "/var/logs/a/b.txt" is named
// "logs/a/b.txt"; with skip 0, first is 3 and the name is "a/b.txt".
void ZipArchiveWriter::AddTree(const fs::path& directory, std::size_t skip, error_code& ec)
{
    const auto depth = static_cast<std::size_t>(std::distance(directory.begin(), directory.end()));
    const std::size_t first = depth - skip;
    // The archive may lie inside the tree; reading it while it grows would pack it into itself.
    const fs::path archive = fs::absolute(archivePath_).lexically_normal();

    // By default the iterator does not descend into linked folders, so links cannot make the walk
    // circular. Such a link becomes a folder entry without contents.
    fs::recursive_directory_iterator it(directory, ec);
    const fs::recursive_directory_iterator end;
    while (!ec && it != end)
    {
        const fs::path& entry = it->path();
        // This compares path text, so callers must pass an absolute, normalized folder for the
        // archive to be recognized.
        if (entry != archive)
        {
            std::string name;
            std::size_t index = 0;
            for (const fs::path& element : entry)
            {
                if (index++ < first)
                {
                    continue;
                }
                if (!name.empty())
                {
                    name += '/';
                }
                name += element.string();
            }
            // Kept apart from ec: if the type cannot be read, AddEntry examines the path again and
            // reports what it finds.
            error_code typeError;
            if (fs::is_directory(it->status(typeError)))
            {
                name += '/';
            }
            AddEntry(entry, name, ec);
            if (ec)
            {
                return;
            }
        }
        it.increment(ec);
    }
}

void ZipArchiveWriter::AddEntry(const fs::path& source, const std::string& entryName, error_code& ec)
{
    // Reached after Close or a failed open.
    if (zipHandle_ == nullptr)
    {
        ec = error_code(ZIP_PARAMERROR, ErrorCategoryZlib::Instance());
        return;
    }
    // Type, time and size are all read before the entry is opened, so a source that fails here
    // leaves no partial entry behind.
    const fs::file_status status = fs::status(source, ec);
    if (ec)
    {
        return;
    }
    const bool isDirectory = fs::is_directory(status);

    // One reading of the time serves both the DOS fields and the extended timestamp, so the two
    // never disagree about a file that is still being written.
    const std::time_t modificationTime = fs::last_write_time(source, ec);
    if (ec)
    {
        return;
    }
    zip_fileinfo info{};
    FillDosTime(modificationTime, info.tmz_date, ec);
    if (ec)
    {
        return;
    }
    // minizip uses tmz_date only while dosDate is 0.
    info.dosDate = 0;
    info.internal_fa = 0;
    info.external_fa = 0;

    const ExtendedTimeBlock timeBlock(modificationTime);
    const auto extraField = timeBlock.Serialize();
    const auto extraSize = static_cast<uInt>(extraField->Size());

    // The choice is needed before any data, because opening the entry already writes the local
    // header. Folders have no data and keep 0.
    int zip64 = 0;
    if (!isDirectory)
    {
        const std::uintmax_t size = fs::file_size(source, ec);
        if (ec)
        {
            return;
        }
        zip64 = RequiresZip64(size) ? 1 : 0;
    }

    errno = 0;
    // The same extra field goes into the local header and the central directory. The 0 after the
    // level lets minizip do the compression itself, and the negative window size selects raw
    // deflate without a zlib header, as zip requires. The null password leaves the entry
    // unencrypted.
    int result = minizip_->openNewFile(Handle(zipHandle_), entryName.c_str(), &info, extraField->Data(), extraSize,
                                       extraField->Data(), extraSize, nullptr, MethodDeflate, LevelDefault, 0,
                                       -MAX_WBITS, DEF_MEM_LEVEL, Z_DEFAULT_STRATEGY, nullptr, 0, VersionMadeBy,
                                       NameFlags(entryName), zip64);
    if (result != ZIP_OK)
    {
        ec = MakeZipErrorCode(result);
        return;
    }

    if (!isDirectory)
    {
        CopyFileData(source, ec);
    }

    // The entry is closed even after a failed copy, so that the next one can be opened. An error
    // from the copy is kept in preference to the result of closing.
    errno = 0;
    result = minizip_->closeFile(Handle(zipHandle_));
    if (!ec && result != ZIP_OK)
    {
        ec = MakeZipErrorCode(result);
    }
}

void ZipArchiveWriter::CopyFileData(const fs::path& source, error_code& ec)
{
    // Read-only: the source must not be created when it has just vanished, nor need write access.
    try
    {
        const boost::shared_ptr<Core::IBinaryFile> file = Core::BinaryFileFactory::Instance().OpenReadOnly(source);
        Core::SimpleBuffer buffer(ReadChunkSize);
        const Core::MutableBufferDescriptor view{buffer.Data(), buffer.Size()};
        for (;;)
        {
            const std::uint64_t count = file->ReadSome(view, 0, ReadChunkSize);
            // A read of zero bytes ends the copy. A shorter read than asked for is no error; just
            // the bytes received are written.
            if (count == 0)
            {
                return;
            }
            errno = 0;
            const int result = minizip_->write(Handle(zipHandle_), buffer.Data(), static_cast<unsigned>(count));
            if (result != ZIP_OK)
            {
                ec = MakeZipErrorCode(result);
                return;
            }
        }
    }
    catch (const Core::FilesystemException& error)
    {
        // The exception becomes an ec value, as callers expect, with EIO when it carries no code.
        // Exceptions of unrelated types pass through.
        const error_code* code = boost::get_error_info<Core::TagErrorCode>(error);
        ec = code != nullptr ? *code : GenericError(EIO);
    }
}

}} // namespace Torvex::Archive
