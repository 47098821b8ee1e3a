/*
 * Forwards Protect and Unprotect to a DataProtectionPosix built on the machine key file. This
 * layer keeps no state: each call asks for the key file again and constructs a new object.
 */
#include "Utility/Security/DataProtection.h"

#include "Utility/Security/DataProtectionPosix.h"

namespace Torvex { namespace Utility { namespace Security {

bool DataProtection::Unprotect(ConstBufferDescriptor blob, const ConstBufferDescriptor* entropy, unsigned long flags,
                               std::string& plain, std::string& reason)
{
    // The temporary lives until the full expression ends, so it outlasts the call that fills plain
    // and reason.
    return DataProtectionPosix(DataProtectionPosix::GetMachineKeyFile()).Unprotect(blob, entropy, flags, plain, reason);
}

bool DataProtection::Protect(ConstBufferDescriptor plain, const ConstBufferDescriptor* entropy, unsigned long flags,
                             std::vector<std::uint8_t>& blob, std::string& reason)
{
    return DataProtectionPosix(DataProtectionPosix::GetMachineKeyFile()).Protect(plain, entropy, flags, blob, reason);
}

}}} // namespace Torvex::Utility::Security
