/*
 * Replaces or creates a file in one step by writing the bytes to a temporary file beside the
 * target and then renaming it. Write must come before Commit. Until Commit succeeds the target is
 * untouched, and the destructor deletes the temporary file that temporary_ names.
 */
#include "Utility/AtomicFileWriter.h"

#include "Utility/ErrorInfo.h"
#include "Utility/FilesystemException.h"
#include "Utility/HandleWindows.h"

#include <boost/system/error_code.hpp>

#include <random>
#include <string>

#include <windows.h>

namespace Torvex { namespace Utility {

namespace {

[[noreturn]] void ThrowFileError(DWORD error, const boost::filesystem::path& path)
{
    throw FilesystemException(TORVEX_THROW_LOCATION)
        << TagErrorCode(boost::system::error_code(static_cast<int>(error), boost::system::system_category()))
        << TagErrorPath(path);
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
    // The temporary file shares the target's folder so that the rename stays on one volume;
    // MoveFileExW is not given the flag that allows copying to another.
    const boost::filesystem::path folder = target_.has_parent_path() ? target_.parent_path() : L".";
    std::random_device random;
    boost::filesystem::path temporaryPath;
    HANDLE handle = INVALID_HANDLE_VALUE;
    // A new name each try: CREATE_NEW never opens a file someone else made. No sharing while it is
    // written; without security attributes the file inherits the folder's ACL.
    for (int attempt = 0; attempt < 16 && handle == INVALID_HANDLE_VALUE; ++attempt)
    {
        temporaryPath = folder / (L"." + target_.filename().wstring() + L"." + std::to_wstring(random()) + L".tmp");
        handle = ::CreateFileW(temporaryPath.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL,
                               nullptr);
        // Only a name that is already taken earns another try. Other errors, such as a missing
        // folder, would recur and are thrown at once.
        if (handle == INVALID_HANDLE_VALUE && ::GetLastError() != ERROR_FILE_EXISTS)
        {
            ThrowFileError(::GetLastError(), folder);
        }
    }
    if (handle == INVALID_HANDLE_VALUE)
    {
        ThrowFileError(ERROR_FILE_EXISTS, folder);
    }
    HandleWindows file(handle);
    // Set only once the file exists, so a failed creation leaves the destructor nothing to delete.
    temporary_ = temporaryPath;
    while (size > 0)
    {
        // WriteFile takes a 32-bit count, so large data goes in pieces of at most 1 GiB: 2.5 GiB
        // takes writes of 1, 1 and 0.5.
        const DWORD chunk = size > 0x40000000u ? 0x40000000u : static_cast<DWORD>(size);
        DWORD written = 0;
        if (!::WriteFile(file.Get(), data, chunk, &written, nullptr))
        {
            ThrowFileError(::GetLastError(), temporaryPath);
        }
        data += written;
        size -= written;
    }
    // Flushed before the rename so that the target's name does not come to stand for data still in
    // the cache. The handle is then closed because it shares with nobody, and an open one would
    // block the move.
    if (!::FlushFileBuffers(file.Get()))
    {
        ThrowFileError(::GetLastError(), temporaryPath);
    }
    ::CloseHandle(file.Release());
}

void AtomicFileWriter::Commit(bool replace)
{
    // Without the replace flag an existing target makes the move fail.
    const DWORD flags = MOVEFILE_WRITE_THROUGH | (replace ? MOVEFILE_REPLACE_EXISTING : 0);
    if (!::MoveFileExW(temporary_.c_str(), target_.c_str(), flags))
    {
        ThrowFileError(::GetLastError(), target_);
    }
    // The temporary name no longer exists, so the destructor must forget it. After a failed move
    // it is kept and the file gets deleted.
    temporary_.clear();
}

}} // namespace Torvex::Utility
