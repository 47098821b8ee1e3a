/*
 * Loads the machine key from its file into the object, or creates that file from random bytes.
 * Load checks the file and its folders before reading, and fills key_ only when exactly KeySize
 * bytes arrived. CreateIfMissing leaves key_ alone, so a Load has to follow before the new key can
 * be used. Load reports a refused file through its result and `reason`, while CreateIfMissing
 * throws and keeps false for a file that already exists.
 */
#include "Crypto/DataProtectionMachineKeyPosix.h"

#include "Core/AtomicFileWriter.h"
#include "Core/ErrorInfo.h"
#include "Core/FileDescriptorPosix.h"
#include "Core/FileTrustPosix.h"
#include "Core/FilesystemException.h"
#include "Core/RegularFilePosix.h"
#include "Crypto/CryptographicException.h"

#include <boost/exception/get_error_info.hpp>
#include <boost/filesystem/operations.hpp>

#include <openssl/crypto.h>
#include <openssl/err.h>
#include <openssl/rand.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace Torvex { namespace Crypto {

namespace {

[[noreturn]] void ThrowFileError(int error, const boost::filesystem::path& path)
{
    throw Core::FilesystemException(TORVEX_THROW_LOCATION)
        << Core::TagErrorCode(boost::system::error_code(error, boost::system::system_category())) << Core::TagErrorPath(path);
}

// A bare file name has an empty parent path, which means the current directory: "key" gives ".",
// "/a/key" gives "/a".
boost::filesystem::path ParentFolder(const boost::filesystem::path& file)
{
    const boost::filesystem::path folder = file.parent_path();
    return folder.empty() ? boost::filesystem::path(".") : folder;
}

// Loops because one read may return fewer bytes than asked. False leaves errno from the failing
// read; an early end of file is true with a smaller `count`.
bool ReadAll(int descriptor, unsigned char* data, std::size_t size, std::size_t& count)
{
    count = 0;
    while (count < size)
    {
        const ssize_t read = ::read(descriptor, data + count, size - count);
        if (read < 0)
        {
            if (errno == EINTR)
            {
                continue;
            }
            return false;
        }
        if (read == 0)
        {
            break;
        }
        count += static_cast<std::size_t>(read);
    }
    return true;
}

} // namespace

DataProtectionMachineKeyPosix::DataProtectionMachineKeyPosix() : key_{} {}

DataProtectionMachineKeyPosix::~DataProtectionMachineKeyPosix()
{
    // A plain memset on memory about to go away could be optimised out; OPENSSL_cleanse is not.
    OPENSSL_cleanse(key_.data(), key_.size());
}

bool DataProtectionMachineKeyPosix::Load(const boost::filesystem::path& file, std::string& reason)
{
    const std::string name = "the machine key file " + file.string();
    Core::FileDescriptorPosix descriptor(-1);
    struct stat status
    {
    };
    const int opened = Core::RegularFilePosix::OpenForReading(file, descriptor, status);
    if (opened == ENOENT)
    {
        reason = name + " does not exist";
        return false;
    }
    if (opened == EISDIR || opened == Core::RegularFilePosix::NotRegular)
    {
        reason = name + " is not a regular file";
        return false;
    }
    if (opened != 0)
    {
        reason = name + " cannot be opened: " + std::strerror(opened);
        return false;
    }
    if (!Core::FileTrustPosix::IsTrusted(status, S_IRGRP | S_IWGRP | S_IROTH | S_IWOTH, name,
                                   "allow only its owner (mode 0600)", reason) ||
        !Core::FileTrustPosix::AreFoldersTrusted(ParentFolder(file), reason))
    {
        return false;
    }
    if (status.st_size != static_cast<off_t>(KeySize))
    {
        reason = name + " holds " + std::to_string(status.st_size) + " bytes; a machine key is exactly " +
                 std::to_string(KeySize) + " bytes";
        return false;
    }
    // One byte more than needed tells a file that grew after fstat.
    unsigned char buffer[KeySize + 1];
    std::size_t count = 0;
    const bool read = ReadAll(descriptor.Get(), buffer, sizeof(buffer), count);
    // Saved at once, since the calls below may change errno. It has a meaning only when `read` is
    // false.
    const int error = errno;
    // On a failed, short or overlong read key_ keeps what it held before.
    if (read && count == KeySize)
    {
        std::memcpy(key_.data(), buffer, KeySize);
    }
    OPENSSL_cleanse(buffer, sizeof(buffer));
    if (!read)
    {
        reason = name + " cannot be read: " + std::strerror(error);
        return false;
    }
    if (count != KeySize)
    {
        reason = name + " changed while it was read";
        return false;
    }
    return true;
}

bool DataProtectionMachineKeyPosix::CreateIfMissing(const boost::filesystem::path& file)
{
    struct stat status
    {
    };
    // lstat does not follow links, so even a dangling symbolic link counts as existing and nothing
    // is created in its place.
    if (::lstat(file.c_str(), &status) == 0)
    {
        return false;
    }
    // Only ENOENT proves that the file is missing. After another error, such as a denied search of
    // a folder, a key may well exist.
    if (errno != ENOENT)
    {
        ThrowFileError(errno, file);
    }

    const boost::filesystem::path folder = ParentFolder(file);
    std::string untrusted;
    // Comes before CreateFolders, so that no folder is made under a refused location.
    if (!Core::FileTrustPosix::AreFoldersTrusted(folder, untrusted))
    {
        throw Core::FilesystemException(TORVEX_THROW_LOCATION)
            << Core::TagErrorMessage(untrusted);
    }
    const int folderError = Core::FileTrustPosix::CreateFolders(folder, S_IRWXU | S_IRGRP | S_IXGRP | S_IROTH | S_IXOTH);
    if (folderError != 0)
    {
        ThrowFileError(folderError, folder);
    }

    // The key is written to a temporary file and put in place without replacing, so that the key
    // file never exists incomplete and an existing one is never replaced.
    unsigned char key[KeySize];
    if (RAND_priv_bytes(key, static_cast<int>(sizeof(key))) != 1)
    {
        // Empties the thread's OpenSSL error queue, so that a later caller does not take this
        // failure for its own.
        ERR_clear_error();
        throw CryptographicException(TORVEX_THROW_LOCATION) << Core::TagErrorMessage("No random bytes for the machine key");
    }
    Core::AtomicFileWriter writer(file);
    try
    {
        writer.Write(key, sizeof(key));
    }
    catch (...)
    {
        // The exception would skip the cleanse below, so the key is wiped here as well.
        OPENSSL_cleanse(key, sizeof(key));
        throw;
    }
    OPENSSL_cleanse(key, sizeof(key));
    try
    {
        writer.Commit(false);
    }
    catch (const Core::FilesystemException& error)
    {
        const boost::system::error_code* code = boost::get_error_info<Core::TagErrorCode>(error);
        // Another process may have created the file since the lstat above. Its key stands, this
        // one is dropped, and the result is the same false as for a file found at the start.
        if (code != nullptr && *code == boost::system::errc::file_exists)
        {
            return false;
        }
        throw;
    }
    return true;
}

}} // namespace Torvex::Crypto
