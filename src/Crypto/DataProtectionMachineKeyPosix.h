#pragma once

#include <boost/filesystem/path.hpp>
#include <boost/noncopyable.hpp>

#include <array>
#include <cstddef>
#include <string>

namespace Torvex { namespace Crypto {

// The 32-byte machine key of the data protection, kept in a file that only its owner may read.
// The key bytes are wiped when the object goes away.
class DataProtectionMachineKeyPosix : private boost::noncopyable
{
public:
    static constexpr std::size_t KeySize = 32;

    DataProtectionMachineKeyPosix();
    ~DataProtectionMachineKeyPosix();

    // Reads the key. Refused, with the reason in `reason`, when the file is missing or cannot
    // be opened, is not a regular file, can be read or written by group or others, belongs to
    // neither root nor the effective user, lies in a folder that others could change (see
    // FileTrustPosix::AreFoldersTrusted), or does not hold exactly 32 bytes.
    bool Load(const boost::filesystem::path& file, std::string& reason);

    // Makes a key file with a fresh random key (mode 0600), and its folders when missing (mode
    // 0755), unless the file exists; refused when others could change the folders. True when it
    // made the file. The file appears complete or not at all.
    // Throws FilesystemException or CryptographicException.
    static bool CreateIfMissing(const boost::filesystem::path& file);

    const unsigned char* Data() const { return key_.data(); }

private:
    std::array<unsigned char, KeySize> key_;
};

}} // namespace Torvex::Crypto
