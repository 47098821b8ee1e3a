#include "Logging/LogFilePlatform.h"

#include "Core/ErrorInfo.h"
#include "Core/FilesystemException.h"
#include "Core/ErrnoOfWindowsError.h"
#include "Core/HandleWindows.h"
#include "Core/LastErrorCodeWindows.h"

#include <boost/filesystem/operations.hpp>

#include <cerrno>

#include <fcntl.h>
#include <io.h>
#include <windows.h>

namespace Torvex { namespace Logging { namespace Platform {

namespace {

// A junction or a symbolic link would send the files to a folder someone else chose.
// GetFileAttributesW describes the link itself, also one whose target is missing.
void RefuseLink(const boost::filesystem::path& folder, DWORD attributes)
{
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0)
        throw Core::FilesystemException(TORVEX_THROW_LOCATION)
            << Core::TagErrorMessage("the log folder is a link (reparse point)") << Core::TagErrorPath(folder);
}

} // namespace

void PrepareLogFolder(const boost::filesystem::path& folder)
{
    // First, so that a link is refused as one before creating the folders can fail on it
    // ("File already exists" for a link to a missing folder).
    RefuseLink(folder, ::GetFileAttributesW(folder.c_str()));
    boost::system::error_code error;
    boost::filesystem::create_directories(folder, error);
    if (error)
        throw Core::FilesystemException(TORVEX_THROW_LOCATION) << Core::TagErrorCode(error) << Core::TagErrorPath(folder);
    const DWORD attributes = ::GetFileAttributesW(folder.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES)
        throw Core::FilesystemException(TORVEX_THROW_LOCATION)
            << Core::TagErrorCode(Core::LastErrorCode())
            << Core::TagErrorPath(folder);
    // Again: a link may have been put in its place meanwhile.
    RefuseLink(folder, attributes);
}

// Opened without delete sharing: retention in another process cannot delete the file while it
// is written. A reparse point is opened as itself and refused.
std::FILE* OpenLogFile(const boost::filesystem::path& file, bool createNew)
{
    Core::HandleWindows handle = Core::OwnHandle(::CreateFileW(file.c_str(), FILE_APPEND_DATA | FILE_READ_ATTRIBUTES,
                                                   FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                                   createNew ? CREATE_NEW : OPEN_EXISTING,
                                                   FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
    if (!handle)
    {
        errno = Core::Platform::ErrnoOfWindowsError(::GetLastError());
        return nullptr;
    }
    BY_HANDLE_FILE_INFORMATION information = {};
    if (!::GetFileInformationByHandle(handle.get(), &information))
    {
        errno = Core::Platform::ErrnoOfWindowsError(::GetLastError());
        return nullptr;
    }
    if ((information.dwFileAttributes & (FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DIRECTORY)) != 0 ||
        information.nNumberOfLinks != 1)
    {
        errno = EPERM;
        return nullptr;
    }
    const int descriptor =
        ::_open_osfhandle(reinterpret_cast<intptr_t>(handle.get()), _O_BINARY | _O_APPEND | _O_WRONLY);
    if (descriptor < 0)
        return nullptr;
    static_cast<void>(handle.release());
    std::FILE* stream = ::_fdopen(descriptor, "ab");
    if (stream == nullptr)
    {
        const int error = errno;
        ::_close(descriptor);
        errno = error;
    }
    return stream;
}

bool DeleteLogFileIfUnused(const boost::filesystem::path& file)
{
    // Fails with a sharing violation while a writer has the file open.
    return ::DeleteFileW(file.c_str()) != 0;
}

}}} // namespace Torvex::Logging::Platform
