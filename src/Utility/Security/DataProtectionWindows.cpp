#include "Utility/Security/DataProtection.h"

namespace Torvex { namespace Utility { namespace Security {

// The Windows build does not call the system's data protection yet: every blob is refused with
// this reason, so that a stored password is never taken as readable.
namespace {

const char* const NotAvailable = "data protection is not available in this Windows build";

} // namespace

bool DataProtection::Unprotect(ConstBufferDescriptor, const ConstBufferDescriptor*, unsigned long, std::string& plain,
                               std::string& reason)
{
    plain.clear();
    reason = NotAvailable;
    return false;
}

bool DataProtection::Protect(ConstBufferDescriptor, const ConstBufferDescriptor*, unsigned long,
                             std::vector<std::uint8_t>& blob, std::string& reason)
{
    blob.clear();
    reason = NotAvailable;
    return false;
}

}}} // namespace Torvex::Utility::Security
