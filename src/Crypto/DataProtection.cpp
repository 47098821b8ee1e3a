/*
 * Forwards both operations to a DataProtectionPosix built anew for each call from what
 * GetMachineKeyFile() returns. That object lives only until the call ends, so this layer keeps no
 * state and hands arguments, results and reasons straight through.
 */
#include "Crypto/DataProtection.h"

#include "Crypto/DataProtectionPosix.h"

namespace Torvex { namespace Crypto {

bool DataProtection::Unprotect(Core::ConstBufferDescriptor blob, const Core::ConstBufferDescriptor* entropy, unsigned long flags,
                               std::string& plain, std::string& reason)
{
    return DataProtectionPosix(DataProtectionPosix::GetMachineKeyFile()).Unprotect(blob, entropy, flags, plain, reason);
}

bool DataProtection::Protect(Core::ConstBufferDescriptor plain, const Core::ConstBufferDescriptor* entropy, unsigned long flags,
                             std::vector<std::uint8_t>& blob, std::string& reason)
{
    return DataProtectionPosix(DataProtectionPosix::GetMachineKeyFile()).Protect(plain, entropy, flags, blob, reason);
}

}} // namespace Torvex::Crypto
