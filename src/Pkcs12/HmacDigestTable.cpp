/*
 * Translates between HMAC identifiers and their digests by searching one constant table, and gives
 * OpenSSL the pairs its own PRF table lacks. The two look-ups read only the constant table, so
 * they work whether or not the registration has run. OpenSSL's own PBES2 code reads its own table
 * instead, so the registration has to come before a decryption that uses an added PRF.
 */
#include "Pkcs12/HmacDigestTable.h"

#include <openssl/evp.h>
#include <openssl/objects.h>

#include <algorithm>
#include <iterator>
#include <mutex>

namespace Torvex { namespace Pkcs12 {

namespace {

struct HmacDigest
{
    int hmac;
    int digest;
};

// Both directions take the first match, so an HMAC or a digest listed twice would make the later
// entry unreachable.
constexpr HmacDigest table[] = {
    {NID_hmacWithSHA1, NID_sha1},           {NID_hmacWithSHA224, NID_sha224},
    {NID_hmacWithSHA256, NID_sha256},       {NID_hmacWithSHA384, NID_sha384},
    {NID_hmacWithSHA512, NID_sha512},       {NID_hmacWithSHA512_224, NID_sha512_224},
    {NID_hmacWithSHA512_256, NID_sha512_256}, {NID_hmac_sha3_224, NID_sha3_224},
    {NID_hmac_sha3_256, NID_sha3_256},      {NID_hmac_sha3_384, NID_sha3_384},
    {NID_hmac_sha3_512, NID_sha3_512},      {NID_hmacWithMD5, NID_md5},
};

} // namespace

int HmacDigestTable::DigestOf(int hmacNid)
{
    const auto found = std::find_if(std::begin(table), std::end(table),
                                    [hmacNid](const HmacDigest& entry) { return entry.hmac == hmacNid; });
    return found == std::end(table) || hmacNid == NID_undef ? NID_undef : found->digest;
}

int HmacDigestTable::HmacOf(int digestNid)
{
    const auto found = std::find_if(std::begin(table), std::end(table),
                                    [digestNid](const HmacDigest& entry) { return entry.digest == digestNid; });
    return found == std::end(table) || digestNid == NID_undef ? NID_undef : found->hmac;
}

void HmacDigestTable::RegisterWithOpenSsl()
{
    static std::once_flag registered;
    std::call_once(registered, [] {
        for (const HmacDigest& entry : table)
        {
            int digest = NID_undef;
            // A pair that OpenSSL already has is left alone, so no duplicate entry is added.
            if (!EVP_PBE_find(EVP_PBE_TYPE_PRF, entry.hmac, nullptr, &digest, nullptr))
            {
                // The -1 says that a PRF entry has no cipher.
                EVP_PBE_alg_add_type(EVP_PBE_TYPE_PRF, entry.hmac, -1, entry.digest, nullptr);
            }
        }
        // The first look-up after an addition sorts OpenSSL's table in place: done here, once,
        // so that threads that read it later only read.
        int digest = NID_undef;
        EVP_PBE_find(EVP_PBE_TYPE_PRF, NID_hmacWithSHA256, nullptr, &digest, nullptr);
    });
}

}} // namespace Torvex::Pkcs12
