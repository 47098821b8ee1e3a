/*
 * Fills a temporary file beside the target and then renames it, so the target is not seen half
 * written. Write must run before Commit: it leaves the file's path in temporary_, which Commit
 * renames to the target. While temporary_ is set, the destructor deletes that file, so a failed or
 * abandoned write leaves an old target as it was.
 */
#include "Quorvel/AtomicFileWriter.h"

#include "Utility/ErrorInfo.h"
#include "Utility/FilesystemException.h"
#include "Utility/HandleWindows.h"
#include "Utility/LastErrorCodeWindows.h"

#include <boost/system/error_code.hpp>

#include <random>
#include <string>

#include <windows.h>

namespace Torvex { namespace Utility {

namespace {

[[noreturn]] void ThrowFileError(const boost::system::error_code& error, const boost::filesystem::path& path)
{
    throw FilesystemException(TORVEX_THROW_LOCATION) << TagErrorCode(error) << TagErrorPath(path);
}

} // namespace

AtomicFileWriter::AtomicFileWriter(boost::filesystem::path target) : target_(std::move(target)) {}

AtomicFileWriter::~AtomicFileWriter()
{
    if (!temporary_.empty())
    {
        ::DeleteFileW(temporary_.c_str());
    }
}

void AtomicFileWriter::Write(const std::uint8_t* data, std::size_t size)
{
    // A bare file name has no parent path, so "." is used. The target's own folder keeps the
    // rename on one volume.
    const boost::filesystem::path folder = target_.has_parent_path() ? target_.parent_path() : L".";
    std::random_device random;
    boost::filesystem::path temporaryPath;
    HandleWindows file;
    // A new name each try: CREATE_NEW never opens a file someone else made. No sharing while it is
    // written; without security attributes the file inherits the folder's ACL.
    for (int attempt = 0; attempt < 16 && !file; ++attempt)
    {
        temporaryPath = folder / (L"." + target_.filename().wstring() + L"." + std::to_wstring(random()) + L".tmp");
        file = OwnHandle(::CreateFileW(temporaryPath.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                       FILE_ATTRIBUTE_NORMAL, nullptr));
        if (!file && ::GetLastError() != ERROR_FILE_EXISTS)
        {
            ThrowFileError(LastErrorCode(), folder);
        }
    }
    if (!file)
    {
        ThrowFileError(boost::system::error_code(ERROR_FILE_EXISTS, boost::system::system_category()), folder);
    }
    // Set before the first byte is written, so the destructor removes the file if a later step
    // throws.
    temporary_ = temporaryPath;
    while (size > 0)
    {
        // WriteFile takes a 32-bit count: 2.5 GiB goes as 1, 1 and 0.5 GiB when the calls write
        // full chunks.
        const DWORD chunk = size > 0x40000000u ? 0x40000000u : static_cast<DWORD>(size);
        DWORD written = 0;
        if (!::WriteFile(file.get(), data, chunk, &written, nullptr))
        {
            ThrowFileError(LastErrorCode(), temporaryPath);
        }
        data += written;
        size -= written;
    }
    if (!::FlushFileBuffers(file.get()))
    {
        ThrowFileError(LastErrorCode(), temporaryPath);
    }
    // The handle shares nothing, so the rename in Commit would fail while it is open.
    file.reset();
}

void AtomicFileWriter::Commit(bool replace)
{
    const DWORD flags = MOVEFILE_WRITE_THROUGH | (replace ? MOVEFILE_REPLACE_EXISTING : 0);
    if (!::MoveFileExW(temporary_.c_str(), target_.c_str(), flags))
    {
        ThrowFileError(LastErrorCode(), target_);
    }
    temporary_.clear();
}

}} // namespace Torvex::Utility
