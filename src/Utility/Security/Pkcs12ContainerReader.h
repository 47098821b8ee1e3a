#pragma once

#include "Utility/SimpleBuffer.h"
#include "Utility/Security/Pkcs12Contents.h"

#include <openssl/pkcs12.h>

#include <cstdint>
#include <string>

namespace Torvex { namespace Utility { namespace Security {

class Pkcs12Password;

// Opens a decoded PKCS#12 structure.
//
// Outside FIPS mode this does what OpenSSL 3's PKCS12_parse does, with the legacy algorithms
// loaded. In FIPS mode the structure is walked as OpenSSL 1.0.2 walked it, each algorithm
// checked by FipsMode right before its use:
//   1. the MAC: none at all fails; its digest is checked, then it is verified (an empty
//      password tries no password, then the empty one), so a wrong password fails before any
//      bag is decrypted;
//   2. each part of the authenticated safe in file order, then its bags in order: the
//      encryption of an encrypted part, of the first key bag (later key bags are skipped), the
//      type of that key; certificates of other types than X.509 are skipped.
// In FIPS 140-3 mode the structure is walked as OpenSSL 3.5's PKCS12_parse walks it in a process
// whose only provider is the FIPS one: a classic MAC is refused for its PKCS#12 key derivation
// before any password is tried, a PBMAC1 MAC is checked and verified by Pkcs12Pbmac1 (PBKDF2's
// count charged to the budget as well), a file without a MAC is read as it is; then the parts
// and bags as above, the key's type and curve checked by FipsMode::CheckPrivateKey.
// Either way a password outside ASCII whose standard form does not verify the MAC is tried
// once more in the legacy form. That form goes only where PKCS#12's own key derivation turns the
// password into a BMPString (the MAC, the PKCS#12 PBE schemes); PBKDF2 and the PKCS#5 v1.5
// schemes always get the UTF-8 bytes. The first failure stops the open with its errors queued.
// Either way the file's key-derivation work is charged to a Pkcs12IterationBudget before the
// first key is derived (after the MAC's digest is checked in FIPS mode), and the key bags of each
// encrypted part before they are decrypted: a file that asks for too much, or declares an
// unusable count, throws KeyDerivationLimitException.
class Pkcs12ContainerReader
{
public:
    // Far above any real container (a key and a long chain take kilobytes): a larger file is
    // refused before it is read.
    static constexpr std::uint64_t MaxFileSize = 16ull * 1024 * 1024;

    static bool Read(PKCS12* container, const Pkcs12Password& password, Pkcs12Contents& contents);

    // Decodes a container's bytes and reads it with `password`. Failures throw
    // OpenSslCryptographicException carrying this open's errors only (or
    // KeyDerivationLimitException, as Read).
    static Pkcs12Contents Open(ConstBufferDescriptor der, const std::wstring& password);
};

}}} // namespace Torvex::Utility::Security
