#pragma once

#include "Utility/Security/CryptographicException.h"

namespace Torvex { namespace Utility { namespace Security {

// A PKCS#12 file asks for more key-derivation work than the limit allows, or declares an
// iteration count that is no count at all. Nothing was derived from the password for it; the
// reason (TagOperatorReason) names the count.
struct KeyDerivationLimitException : public CryptographicException
{
    explicit KeyDerivationLimitException(const Core::ThrowLocation& location) : CryptographicException(location) {}
};

}}} // namespace Torvex::Utility::Security
