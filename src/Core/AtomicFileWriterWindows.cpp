#include "Core/AtomicFileWriter.h"

#include "Core/ErrorInfo.h"
#include "Core/FileTypeWindows.h"
#include "Core/FilesystemException.h"
#include "Core/HandleWindows.h"
#include "Core/LastErrorCodeWindows.h"
#include "Core/WindowsDeviceName.h"

#include <boost/system/error_code.hpp>

#include <random>
#include <string>

#include <windows.h>

namespace Torvex { namespace Core {

namespace {

[[noreturn]] void ThrowFileError(const boost::system::error_code& error, const boost::filesystem::path& path)
{
    throw FilesystemException(TORVEX_THROW_LOCATION) << TagErrorCode(error) << TagErrorPath(path);
}

// A file name holds at most 255 UTF-16 units: the target's name is cut (never inside a surrogate
// pair) so that ".<name>.<number>.tmp" fits whenever the target's name does.
std::wstring TemporaryName(const std::wstring& name, const std::wstring& number)
{
    constexpr std::size_t Longest = 255;
    const std::size_t added = 1 + 1 + number.size() + 4;
    std::size_t kept = name.size();
    if (kept + added > Longest)
    {
        kept = Longest - added;
        if (kept > 0 && name[kept - 1] >= 0xD800 && name[kept - 1] <= 0xDBFF)
        {
            --kept;
        }
    }
    return L"." + name.substr(0, kept) + L"." + number + L".tmp";
}

std::string NotRegular(const char* kind)
{
    return std::string("is not a regular file (") + kind + "); name a new file, or a regular file to replace";
}

} // namespace

AtomicFileWriter::AtomicFileWriter(boost::filesystem::path target, Readers readers)
    : target_(std::move(target)), readers_(readers)
{
}

AtomicFileWriter::~AtomicFileWriter()
{
    if (!temporary_.empty())
    {
        ::DeleteFileW(temporary_.c_str());
        removal_.Clear();
    }
}

std::string AtomicFileWriter::TargetProblem(const boost::filesystem::path& target)
{
    if (WindowsDeviceName::Names(target.native()))
    {
        return NotRegular("a device name");
    }
    const DWORD attributes = ::GetFileAttributesW(target.c_str());
    // Absent, or not to be looked at: the writing says why it fails.
    if (attributes == INVALID_FILE_ATTRIBUTES)
    {
        return std::string();
    }
    // A link to a folder as well: no file can take its place.
    if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0)
    {
        return NotRegular("a folder");
    }
    // A link to a file is replaced itself.
    if ((attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0)
    {
        return std::string();
    }
    // Opened for no access at all, which neither waits nor disturbs a device.
    const HandleWindows file = OwnHandle(::CreateFileW(target.c_str(), 0,
                                                       FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                                       nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file)
    {
        return std::string();
    }
    const DWORD type = ::GetFileType(file.get());
    return type == FILE_TYPE_DISK ? std::string() : NotRegular(DescribeFileType(type));
}

void AtomicFileWriter::Write(const std::uint8_t* data, std::size_t size)
{
    const boost::filesystem::path folder = target_.has_parent_path() ? target_.parent_path() : L".";
    std::random_device random;
    boost::filesystem::path temporaryPath;
    HandleWindows file;
    DWORD error = ERROR_FILE_EXISTS;
    // A new name each try: CREATE_NEW never opens a file someone else made. Only deleting is
    // shared while it is written, so that an interruption can remove it (it goes when closed);
    // without security attributes the file inherits the folder's ACL.
    for (int attempt = 0; attempt < 16 && !file && error == ERROR_FILE_EXISTS; ++attempt)
    {
        temporaryPath = folder / TemporaryName(target_.filename().wstring(), std::to_wstring(random()));
        removal_.Watch([&temporaryPath, &file, &error]() {
            file = OwnHandle(::CreateFileW(temporaryPath.c_str(), GENERIC_WRITE, FILE_SHARE_DELETE, nullptr,
                                           CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr));
            error = file ? static_cast<DWORD>(ERROR_SUCCESS) : ::GetLastError();
            return file ? temporaryPath : boost::filesystem::path();
        });
    }
    if (!file)
    {
        ThrowFileError(boost::system::error_code(static_cast<int>(error), boost::system::system_category()), folder);
    }
    temporary_ = temporaryPath;
    while (size > 0)
    {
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
    file.reset();
}

void AtomicFileWriter::Commit(bool replace)
{
    const DWORD flags = MOVEFILE_WRITE_THROUGH | (replace ? MOVEFILE_REPLACE_EXISTING : 0);
    if (!::MoveFileExW(temporary_.c_str(), target_.c_str(), flags))
    {
        ThrowFileError(LastErrorCode(), target_);
    }
    removal_.Clear();
    temporary_.clear();
}

}} // namespace Torvex::Core
