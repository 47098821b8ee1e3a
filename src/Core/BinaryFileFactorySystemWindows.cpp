#include "Core/BinaryFileFactorySystem.h"

#include "Core/BinaryFileWindows.h"
#include "Core/FileTypeWindows.h"
#include "Core/FilesystemException.h"
#include "Core/HandleWindows.h"
#include "Core/WindowsDeviceName.h"

#include <boost/make_shared.hpp>

#include <windows.h>

namespace Torvex { namespace Core {

namespace {

[[noreturn]] void Fail(const boost::filesystem::path& path, DWORD error)
{
    throw FilesystemException(TORVEX_THROW_LOCATION)
        << TagErrorCode(boost::system::error_code(static_cast<int>(error), boost::system::system_category()))
        << TagErrorPath(path);
}

[[noreturn]] void FailNotRegular(const boost::filesystem::path& path, const char* kind)
{
    throw FilesystemException(TORVEX_THROW_LOCATION)
        << TagErrorMessage(std::string("not a regular file (") + kind + ")") << TagErrorPath(path);
}

} // namespace

boost::shared_ptr<IBinaryFile> BinaryFileFactorySystem::Make(const boost::filesystem::path& path, bool readOnly,
                                                            Disposition disposition)
{
    // A read-only open takes what comes from outside: a device is refused before it is opened
    // (opening a serial line can wait forever), and only a file on a disk is kept.
    if (readOnly && WindowsDeviceName::Names(path.native()))
    {
        FailNotRegular(path, "a device name");
    }
    const DWORD access = readOnly ? GENERIC_READ : GENERIC_READ | GENERIC_WRITE;
    const DWORD share = readOnly ? FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE : 0;
    HandleWindows handle = OwnHandle(::CreateFileW(path.c_str(), access, share, nullptr,
                                                   static_cast<DWORD>(disposition), FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!handle)
    {
        Fail(path, ::GetLastError());
    }
    // A directory does not open without FILE_FLAG_BACKUP_SEMANTICS, so what opened is a file.
    if (readOnly)
    {
        const DWORD type = ::GetFileType(handle.get());
        if (type != FILE_TYPE_DISK)
        {
            FailNotRegular(path, DescribeFileType(type));
        }
    }
    return boost::make_shared<BinaryFileWindows>(path, std::move(handle));
}

}} // namespace Torvex::Core
