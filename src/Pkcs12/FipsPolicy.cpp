/*
 * Chooses the policy that answers for a given standard, or for the process's current FIPS mode,
 * and hands out references to shared static objects that callers do not own.
 */
#include "Pkcs12/FipsPolicy.h"

#include "Pkcs12/Fips1402Policy.h"
#include "Pkcs12/Fips1403Policy.h"
#include "Pkcs12/UnrestrictedPolicy.h"
#include "Crypto/FipsMode.h"

namespace Torvex { namespace Pkcs12 {

const FipsPolicy& FipsPolicy::For(Crypto::FipsStandard standard)
{
    static const Fips1402Policy fips1402;
    static const Fips1403Policy fips1403;
    if (standard == Crypto::FipsStandard::Fips1403)
    {
        return fips1403;
    }
    // Each standard other than Fips1403 is answered here.
    return fips1402;
}

const FipsPolicy& FipsPolicy::Unrestricted()
{
    static const UnrestrictedPolicy unrestricted;
    return unrestricted;
}

const FipsPolicy& FipsPolicy::Current()
{
    return Crypto::FipsMode::IsEnabled() ? For(Crypto::FipsMode::Standard()) : Unrestricted();
}

}} // namespace Torvex::Pkcs12
