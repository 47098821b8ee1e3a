#pragma once

namespace Torvex { namespace Utility { namespace Security {

// The standard a written PKCS#12 container must pass, which decides its MAC. The bags are the
// same for both: PBES2 with AES-256-CBC and PBKDF2-HMAC-SHA-256.
enum class Pkcs12Target
{
    // The FIPS 140-2 module of OpenSSL 1.0.2: an HMAC-SHA-256 MAC keyed by the PKCS#12 key
    // derivation.
    Fips1402,
    // OpenSSL 3's FIPS provider (FIPS 140-3), which has no PKCS#12 key derivation: a PBMAC1 MAC.
    Fips1403,
};

}}} // namespace Torvex::Utility::Security
