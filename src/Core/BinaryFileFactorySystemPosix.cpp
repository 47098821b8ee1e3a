/*
 * Opens files on POSIX systems and hands each descriptor to a BinaryFilePosix. Make sends
 * read-only requests to OpenRegularFile; the others go through open, fstat, flock and, for
 * CreateAlways, ftruncate, in that order. Until the file object exists a DescriptorGuard holds the
 * descriptor, so a failure on the way closes it, and Fail turns an errno value into an exception
 * with the path.
 */
#include "Core/BinaryFileFactorySystem.h"

#include "Core/BinaryFilePosix.h"
#include "Core/FilesystemException.h"
#include "Core/RegularFilePosix.h"

#include <boost/make_shared.hpp>

#include <cerrno>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Torvex { namespace Core {

namespace {

// Closes the descriptor unless ownership was handed on.
class DescriptorGuard
{
public:
    explicit DescriptorGuard(int descriptor) : descriptor_(descriptor) {}
    DescriptorGuard(const DescriptorGuard&) = delete;
    DescriptorGuard& operator=(const DescriptorGuard&) = delete;
    ~DescriptorGuard()
    {
        if (descriptor_ >= 0)
        {
            ::close(descriptor_);
        }
    }

    int Get() const { return descriptor_; }
    // Gives up ownership: the stored value becomes -1, which the destructor skips.
    int Release()
    {
        const int descriptor = descriptor_;
        descriptor_ = -1;
        return descriptor;
    }

private:
    int descriptor_;
};

[[noreturn]] void Fail(const boost::filesystem::path& path, int error)
{
    throw FilesystemException(TORVEX_THROW_LOCATION)
        << TagErrorCode(boost::system::error_code(error, boost::system::system_category()))
        << TagErrorPath(path);
}

// Returns -1 for a value outside the enumeration, which Make reports as EINVAL.
int OpenFlags(BinaryFileFactorySystem::Disposition disposition)
{
    using Disposition = BinaryFileFactorySystem::Disposition;
    // Close-on-exec keeps the descriptor out of a program started later, where an inherited copy
    // would keep the lock held.
    const int flags = O_RDWR | O_CLOEXEC;
    switch (disposition)
    {
    case Disposition::CreateNew:
        return flags | O_CREAT | O_EXCL;
    case Disposition::CreateAlways:
        // Emptied only once the lock is held, so that a refused second opener destroys nothing.
        return flags | O_CREAT;
    case Disposition::OpenAlways:
        return flags | O_CREAT;
    case Disposition::OpenExisting:
        return flags;
    }
    return -1;
}

} // namespace

// Read-only opens take what comes from outside: they never wait and keep regular files only.
boost::shared_ptr<IBinaryFile> OpenRegularFile(const boost::filesystem::path& path)
{
    FileDescriptorPosix descriptor(-1);
    struct stat status{};
    const int error = RegularFilePosix::OpenForReading(path, descriptor, status);
    // NotRegular has no system error to report, so it is tested before the general case and
    // carries a message instead.
    if (error == RegularFilePosix::NotRegular)
    {
        throw FilesystemException(TORVEX_THROW_LOCATION)
            << TagErrorMessage(RegularFilePosix::NotRegularReason(status.st_mode)) << TagErrorPath(path);
    }
    if (error != 0)
    {
        Fail(path, error);
    }
    DescriptorGuard guard(descriptor.Release());
    auto file = boost::make_shared<BinaryFilePosix>(path, guard.Get());
    guard.Release();
    return file;
}

boost::shared_ptr<IBinaryFile> BinaryFileFactorySystem::Make(const boost::filesystem::path& path, bool readOnly,
                                                            Disposition disposition)
{
    if (readOnly)
    {
        return OpenRegularFile(path);
    }
    const int flags = OpenFlags(disposition);
    if (flags < 0)
    {
        Fail(path, EINVAL);
    }
    int descriptor = -1;
    do
    {
        descriptor = ::open(path.c_str(), flags, 0666);
    } while (descriptor < 0 && errno == EINTR);
    if (descriptor < 0)
    {
        Fail(path, errno);
    }
    DescriptorGuard guard(descriptor);

    // A directory opens read-only on this platform, but it is not a file of bytes.
    struct stat status{};
    if (::fstat(guard.Get(), &status) != 0)
    {
        Fail(path, errno);
    }
    if (S_ISDIR(status.st_mode))
    {
        Fail(path, EISDIR);
    }

    // A lock held elsewhere gives EWOULDBLOCK at once with the content untouched: a file of 100
    // bytes keeps its 100 bytes, since ftruncate comes after.
    if (::flock(guard.Get(), LOCK_EX | LOCK_NB) != 0)
    {
        // errno is copied into the argument before unwinding starts, so the guard's close cannot
        // change the reported error.
        Fail(path, errno);
    }
    if (disposition == Disposition::CreateAlways && ::ftruncate(guard.Get(), 0) != 0)
    {
        Fail(path, errno);
    }

    // make_shared can throw, so the guard lets go only after the file object owns the descriptor;
    // releasing earlier could leak it, and not releasing would close it twice.
    auto file = boost::make_shared<BinaryFilePosix>(path, guard.Get());
    guard.Release();
    return file;
}

}} // namespace Torvex::Core
