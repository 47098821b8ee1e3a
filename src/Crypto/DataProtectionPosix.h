#pragma once

#include "Core/SimpleBuffer.h"
#include "Core/WipedString.h"

#include <boost/filesystem/path.hpp>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace Torvex { namespace Crypto {

// Data protection with AES-256-GCM under the machine key (see DataProtectionMachineKeyPosix).
// Blob: "TVDP", version 1 (one byte), nonce (12 bytes), tag (16 bytes), ciphertext. The
// entropy is the additional authenticated data.
class DataProtectionPosix
{
public:
    static constexpr std::size_t MagicSize = 4;
    static constexpr std::uint8_t Version = 1;
    static constexpr std::size_t NonceSize = 12;
    static constexpr std::size_t TagSize = 16;
    static constexpr std::size_t HeaderSize = MagicSize + 1 + NonceSize + TagSize;

    explicit DataProtectionPosix(boost::filesystem::path keyFile);

    // The key file: TORVEX_MACHINE_KEY when set, else /etc/torvex/machine.key.
    static boost::filesystem::path GetMachineKeyFile();

    // As DataProtection::Unprotect and Protect, with this object's key file.
    bool Unprotect(Core::ConstBufferDescriptor blob, const Core::ConstBufferDescriptor* entropy, unsigned long flags,
                   Core::WipedString& plain, std::string& reason) const;
    bool Protect(Core::ConstBufferDescriptor plain, const Core::ConstBufferDescriptor* entropy, unsigned long flags,
                 std::vector<std::uint8_t>& blob, std::string& reason) const;

private:
    bool Refuse(const char* operation, const std::string& why, std::string& reason) const;

    boost::filesystem::path keyFile_;
};

}} // namespace Torvex::Crypto
