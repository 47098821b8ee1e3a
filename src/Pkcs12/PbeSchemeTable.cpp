/*
 * Maps a scheme identifier to the derivation, digest and cipher it implies, by a linear search
 * through one constant table. Supporting another fixed scheme takes a new row and no new code.
 */
#include "Pkcs12/PbeSchemeTable.h"

#include <openssl/objects.h>

#include <algorithm>
#include <iterator>

namespace Torvex { namespace Pkcs12 {

namespace {

// The PBKDF1 rows with RC2 name its 64-bit form, since PKCS#5 v1.5 splits 16 derived bytes into an
// 8-byte key and an 8-byte IV.
constexpr PbeScheme schemes[] = {
    {NID_pbe_WithSHA1And128BitRC4, KeyDerivation::Pkcs12Kdf, NID_sha1, NID_rc4},
    {NID_pbe_WithSHA1And40BitRC4, KeyDerivation::Pkcs12Kdf, NID_sha1, NID_rc4_40},
    {NID_pbe_WithSHA1And3_Key_TripleDES_CBC, KeyDerivation::Pkcs12Kdf, NID_sha1, NID_des_ede3_cbc},
    {NID_pbe_WithSHA1And2_Key_TripleDES_CBC, KeyDerivation::Pkcs12Kdf, NID_sha1, NID_des_ede_cbc},
    {NID_pbe_WithSHA1And128BitRC2_CBC, KeyDerivation::Pkcs12Kdf, NID_sha1, NID_rc2_cbc},
    {NID_pbe_WithSHA1And40BitRC2_CBC, KeyDerivation::Pkcs12Kdf, NID_sha1, NID_rc2_40_cbc},
    {NID_pbeWithMD2AndDES_CBC, KeyDerivation::Pbkdf1, NID_md2, NID_des_cbc},
    {NID_pbeWithMD5AndDES_CBC, KeyDerivation::Pbkdf1, NID_md5, NID_des_cbc},
    {NID_pbeWithMD2AndRC2_CBC, KeyDerivation::Pbkdf1, NID_md2, NID_rc2_64_cbc},
    {NID_pbeWithMD5AndRC2_CBC, KeyDerivation::Pbkdf1, NID_md5, NID_rc2_64_cbc},
    {NID_pbeWithSHA1AndDES_CBC, KeyDerivation::Pbkdf1, NID_sha1, NID_des_cbc},
    {NID_pbeWithSHA1AndRC2_CBC, KeyDerivation::Pbkdf1, NID_sha1, NID_rc2_64_cbc},
};

} // namespace

const PbeScheme* PbeSchemeTable::Find(int schemeNid)
{
    const auto found = std::find_if(std::begin(schemes), std::end(schemes),
                                    [schemeNid](const PbeScheme& scheme) { return scheme.scheme == schemeNid; });
    // The result points into the constant table, so it stays valid for the whole run and the
    // caller must not free it.
    return found == std::end(schemes) ? nullptr : found;
}

}} // namespace Torvex::Pkcs12
