/*
 * Writes a file under a temporary name in the target's folder, then renames it. `temporary_`
 * carries the state: empty until Write has made the file, then naming what the destructor must
 * remove, and empty again after a successful Commit. Write must come before Commit, and it syncs
 * the data first, so that after a crash the new name does not stand for unwritten bytes.
 */
#include "Quorvel/AtomicFileWriter.h"

#include "Utility/ErrorInfo.h"
#include "Utility/FileDescriptorPosix.h"
#include "Utility/FilesystemException.h"

#include <boost/system/error_code.hpp>

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace Torvex { namespace Utility {

namespace {

[[noreturn]] void ThrowFileError(int error, const boost::filesystem::path& path)
{
    throw FilesystemException(TORVEX_THROW_LOCATION)
        << TagErrorCode(boost::system::error_code(error, boost::system::system_category())) << TagErrorPath(path);
}

// write may take fewer bytes than asked: if 4 of 10 are written, the next round starts at offset 4
// with 6 left. EINTR means nothing was written, so the same call is repeated.
void WriteAll(int descriptor, const std::uint8_t* data, std::size_t size, const std::string& path)
{
    while (size > 0)
    {
        const ssize_t written = ::write(descriptor, data, size);
        if (written < 0)
        {
            if (errno == EINTR)
            {
                continue;
            }
            ThrowFileError(errno, path);
        }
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
    // EINVAL and ENOSYS mean that the file system or kernel lacks this rename; other errors, such
    // as EEXIST, are final.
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

} // namespace

AtomicFileWriter::AtomicFileWriter(boost::filesystem::path target) : target_(std::move(target)) {}

AtomicFileWriter::~AtomicFileWriter()
{
    if (!temporary_.empty())
    {
        ::unlink(temporary_.c_str());
    }
}

void AtomicFileWriter::Write(const std::uint8_t* data, std::size_t size)
{
    const boost::filesystem::path folder = target_.has_parent_path() ? target_.parent_path() : ".";
    // The same folder keeps the rename within one file system. For "out/key.p12" the pattern is
    // "out/.key.p12.XXXXXX"; mkostemp fills in the X's in place, hence the writable copy.
    std::string temporaryPath = (folder / ("." + target_.filename().string() + ".XXXXXX")).string();
    std::vector<char> pattern(temporaryPath.begin(), temporaryPath.end());
    pattern.push_back('\0');
    // mkostemp makes the file with mode 0600, the user's own.
    FileDescriptorPosix descriptor(::mkostemp(pattern.data(), O_CLOEXEC));
    if (!descriptor.IsOpen())
    {
        ThrowFileError(errno, folder);
    }
    // Set before the next step can fail, so that the destructor removes the file.
    temporary_ = pattern.data();
    if (::fchmod(descriptor.Get(), S_IRUSR | S_IWUSR) != 0)
    {
        ThrowFileError(errno, temporary_);
    }
    WriteAll(descriptor.Get(), data, size, temporary_.string());
    // Closed here and not left to the descriptor's destructor, so that an error from closing is
    // reported.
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
    // The temporary name is gone, so the destructor has nothing to remove. Syncing the folder
    // makes the rename itself last through a crash; a failure there is ignored, as the target is
    // already in place.
    temporary_.clear();
    const boost::filesystem::path folder = target_.has_parent_path() ? target_.parent_path() : ".";
    const FileDescriptorPosix folderDescriptor(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (folderDescriptor.IsOpen())
    {
        ::fsync(folderDescriptor.Get());
    }
}

}} // namespace Torvex::Utility
