/*
 * Writes a file under a temporary name in the target's folder and then renames it to the target,
 * using POSIX calls. Write has to come before Commit. The member temporary_ ties them to the
 * destructor: it is set once the temporary file exists and emptied once the rename has succeeded,
 * and while it holds a name the destructor deletes that file. A step that throws can therefore
 * leave the cleanup to the destructor.
 */
#include "Core/AtomicFileWriter.h"

#include "Core/ErrorInfo.h"
#include "Core/FileDescriptorPosix.h"
#include "Core/FilesystemException.h"
#include "Core/RegularFilePosix.h"

#include <boost/system/error_code.hpp>

#include <cerrno>
#include <cstdio>
#include <climits>
#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace Torvex { namespace Core {

namespace {

[[noreturn]] void ThrowFileError(int error, const boost::filesystem::path& path)
{
    throw FilesystemException(TORVEX_THROW_LOCATION)
        << TagErrorCode(boost::system::error_code(error, boost::system::system_category())) << TagErrorPath(path);
}

void WriteAll(int descriptor, const std::uint8_t* data, std::size_t size, const std::string& path)
{
    while (size > 0)
    {
        const ssize_t written = ::write(descriptor, data, size);
        if (written < 0)
        {
            // A signal arrived before any byte was written, so the same call is repeated.
            if (errno == EINTR)
            {
                continue;
            }
            ThrowFileError(errno, path);
        }
        // A write may take only part of the bytes: if 4096 of 10000 go out, the next call starts
        // 4096 further on with 5904 left.
        data += written;
        size -= static_cast<std::size_t>(written);
    }
}

// Renames without replacing: where the file system cannot do that in one call, a hard link
// does the same (it fails on an existing name), and the temporary name is then dropped.
int RenameNoReplace(const char* from, const char* to)
{
    if (::renameat2(AT_FDCWD, from, AT_FDCWD, to, RENAME_NOREPLACE) == 0)
    {
        return 0;
    }
    // EINVAL and ENOSYS mean that the file system or the kernel lacks this kind of rename; any
    // other error, such as EEXIST for a taken name, is final.
    if (errno != EINVAL && errno != ENOSYS)
    {
        return -1;
    }
    if (::link(from, to) != 0)
    {
        return -1;
    }
    ::unlink(from);
    return 0;
}

// ".<name>.XXXXXX", with the name cut (at a character's start) so that the whole is no longer
// than the folder's longest file name: any name the target may have leaves room for it.
std::string TemporaryName(const boost::filesystem::path& folder, const std::string& name)
{
    constexpr std::size_t Added = sizeof(".") - 1 + sizeof(".XXXXXX") - 1;
    const long longest = ::pathconf(folder.c_str(), _PC_NAME_MAX);
    const std::size_t limit = static_cast<std::size_t>(longest > 0 ? longest : NAME_MAX);
    std::size_t kept = name.size();
    if (kept + Added > limit)
    {
        // With a limit of 255 and 8 added characters, a 250-byte name is cut to 247; the test
        // keeps the unsigned subtraction from wrapping round.
        kept = limit > Added ? limit - Added : 0;
        // Bytes of the form 10xxxxxx continue a UTF-8 character, so the cut moves back to where
        // that character begins.
        while (kept > 0 && (static_cast<unsigned char>(name[kept]) & 0xC0) == 0x80)
        {
            --kept;
        }
    }
    return "." + name.substr(0, kept) + ".XXXXXX";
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
        ::unlink(temporary_.c_str());
        removal_.Clear();
    }
}

std::string AtomicFileWriter::TargetProblem(const boost::filesystem::path& target)
{
    // lstat looks at a link itself, so even one that leads to a folder is accepted.
    struct stat status
    {
    };
    // What cannot be looked at is left to the writing, which says why it fails.
    if (::lstat(target.c_str(), &status) != 0 || S_ISREG(status.st_mode) || S_ISLNK(status.st_mode))
    {
        return std::string();
    }
    return "is " + RegularFilePosix::NotRegularReason(status.st_mode) +
           "; name a new file, or a regular file to replace";
}

void AtomicFileWriter::Write(const std::uint8_t* data, std::size_t size)
{
    // A bare name such as out.bin has no parent path, so the current folder is used.
    const boost::filesystem::path folder = target_.has_parent_path() ? target_.parent_path() : ".";
    const std::string temporaryPath = (folder / TemporaryName(folder, target_.filename().string())).string();
    std::vector<char> pattern(temporaryPath.begin(), temporaryPath.end());
    pattern.push_back('\0');
    // mkostemp makes the file with mode 0600, the user's own.
    FileDescriptorPosix descriptor(-1);
    int error = 0;
    // errno is kept right after mkostemp, before later calls can change it; an empty path reports
    // that no file was made.
    removal_.Watch([&pattern, &descriptor, &error]() {
        descriptor.Reset(::mkostemp(pattern.data(), O_CLOEXEC));
        error = errno;
        return descriptor.IsOpen() ? boost::filesystem::path(pattern.data()) : boost::filesystem::path();
    });
    if (!descriptor.IsOpen())
    {
        ThrowFileError(error, folder);
    }
    temporary_ = pattern.data();
    mode_t mode = S_IRUSR | S_IWUSR;
    if (readers_ == Readers::LikeReplaced)
    {
        mode = S_IRUSR | S_IWUSR | S_IRGRP | S_IROTH;
        struct stat replaced
        {
        };
        if (::stat(target_.c_str(), &replaced) == 0)
        {
            // A replaced file of mode 0640 turns 0644 into 0640; file type and execute bits are
            // masked out as well.
            mode &= replaced.st_mode;
            // The group is changed while the mode is still 0600, before fchmod can let a group
            // read the file; an owner of -1 stays unchanged.
            if (::geteuid() == 0 && ::fchown(descriptor.Get(), static_cast<uid_t>(-1), replaced.st_gid) != 0)
            {
                ThrowFileError(errno, temporary_);
            }
        }
    }
    if (::fchmod(descriptor.Get(), mode) != 0)
    {
        ThrowFileError(errno, temporary_);
    }
    WriteAll(descriptor.Get(), data, size, temporary_.string());
    // The data must reach the disk before the rename, or a crash could leave the target's name on
    // an incomplete file; close can also report a late write error.
    if (::fsync(descriptor.Get()) != 0 || descriptor.Close() != 0)
    {
        ThrowFileError(errno, temporary_);
    }
}

void AtomicFileWriter::Commit(bool replace)
{
    const int renamed = replace ? ::rename(temporary_.c_str(), target_.c_str())
                                : RenameNoReplace(temporary_.c_str(), target_.c_str());
    if (renamed != 0)
    {
        ThrowFileError(errno, target_);
    }
    removal_.Clear();
    temporary_.clear();
    const boost::filesystem::path folder = target_.has_parent_path() ? target_.parent_path() : ".";
    // Flushing the folder makes the rename itself last through a crash. A failure is ignored, as
    // the target is already in place.
    const FileDescriptorPosix folderDescriptor(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (folderDescriptor.IsOpen())
    {
        ::fsync(folderDescriptor.Get());
    }
}

}} // namespace Torvex::Core
