#include "Logging/LogFilePlatform.h"

#include "Core/ErrorInfo.h"
#include "Core/FilesystemException.h"
#include "Core/ErrnoOfWindowsError.h"
#include "Core/HandleWindows.h"
#include "Core/LastErrorCodeWindows.h"

#include <boost/filesystem/operations.hpp>

#include <cerrno>
#include <string>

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

// The path the system resolves an open handle to; empty when it cannot say.
std::wstring ResolvedPath(HANDLE handle)
{
    std::wstring path(MAX_PATH, L'\0');
    for (;;)
    {
        const DWORD length = ::GetFinalPathNameByHandleW(handle, &path[0], static_cast<DWORD>(path.size()),
                                                         FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
        if (length == 0)
            return std::wstring();
        // Too small a buffer: the length asked for counts the terminating null.
        const bool fits = length < path.size();
        path.resize(length);
        if (fits)
            return path;
    }
}

// Wine shows a Unix symbolic link to a file as that file, not as a reparse point. The path the
// opened handle resolves to tells: it must be `entry`'s own name in the folder that `entry`'s
// parent resolves to. Where the system cannot resolve a path, the reparse-point checks
// alone have judged the entry.
bool ResolvesToItself(HANDLE handle, const boost::filesystem::path& entry)
{
    const std::wstring resolved = ResolvedPath(handle);
    if (resolved.empty() || !entry.has_parent_path())
        return true;
    const Core::HandleWindows parent = Core::OwnHandle(
        ::CreateFileW(entry.parent_path().c_str(), FILE_READ_ATTRIBUTES,
                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                      FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    const std::wstring parentResolved = parent ? ResolvedPath(parent.get()) : std::wstring();
    if (parentResolved.empty())
        return true;
    std::wstring expected = parentResolved;
    if (expected.back() != L'\\')
        expected += L'\\';
    expected += entry.filename().wstring();
    return ::CompareStringOrdinal(resolved.c_str(), -1, expected.c_str(), -1, TRUE) == CSTR_EQUAL;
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
// is written. A reparse point is opened as itself and refused, and so is a file that resolves
// elsewhere (a Unix link under Wine).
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
        information.nNumberOfLinks != 1 || !ResolvesToItself(handle.get(), file))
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
