#include "Utility/Security/FipsMode.h"

#include "Utility/Security/FipsSelfTest.h"
#include "Utility/Security/OpenSslManager.h"
#include "Utility/Security/Pkcs12Pbes2.h"
#include "Utility/Security/Pkcs12Pbmac1.h"

#include <openssl/core_names.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/objects.h>
#include <openssl/pkcs12.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdio>
#include <iterator>
#include <memory>
#include <string>

namespace Torvex { namespace Utility { namespace Security {

namespace {

const OpenSslManager& openSslManager = OpenSslManager::Instance();

std::atomic<bool> fipsModeOn{false};
std::atomic<FipsStandard> fipsStandard{FipsStandard::Fips1402};

bool Is1403()
{
    return fipsStandard.load() == FipsStandard::Fips1403;
}

enum class Verdict
{
    Approved,
    Refused,
    Unknown,
};

constexpr int approvedDigests[] = {NID_sha1, NID_sha224, NID_sha256, NID_sha384, NID_sha512};

// Digests that a default build of OpenSSL 1.0.2 had and its FIPS module refused. That build left
// MD2 out, and MD5-SHA1 only came later: both are unknown, not refused.
constexpr int refusedDigests[] = {
    NID_md4, NID_md5, NID_mdc2, NID_ripemd160, NID_whirlpool, NID_sha,
    // The digest objects for DSA and ECDSA signatures (SHA-1 or SHA-0 inside): no FIPS digests.
    NID_dsaWithSHA1, NID_dsaWithSHA, NID_ecdsa_with_SHA1};

// 1.0.2 looked a MAC's digest up by the name of its identifier in a table that also held each
// digest under the signature algorithm it was registered with, and a few aliases. The name on the
// left stood for the digest on the right; any other name stood for itself.
struct DigestName
{
    int name;
    int digest;
};

constexpr DigestName macDigestNames[] = {
    {NID_sha1WithRSAEncryption, NID_sha1},     {NID_sha1WithRSA, NID_sha1},
    {NID_sha224WithRSAEncryption, NID_sha224}, {NID_sha256WithRSAEncryption, NID_sha256},
    {NID_sha384WithRSAEncryption, NID_sha384}, {NID_sha512WithRSAEncryption, NID_sha512},
    {NID_md4WithRSAEncryption, NID_md4},       {NID_md5WithRSAEncryption, NID_md5},
    {NID_md2WithRSAEncryption, NID_md2},       {NID_shaWithRSAEncryption, NID_sha},
    {NID_mdc2WithRSA, NID_mdc2},               {NID_ripemd160WithRSA, NID_ripemd160},
    {NID_dsaWithSHA1_2, NID_dsaWithSHA1},
};

constexpr int approvedCiphers[] = {
    NID_aes_128_ecb, NID_aes_128_cbc, NID_aes_128_ofb128, NID_aes_128_cfb128, NID_aes_128_cfb1, NID_aes_128_cfb8,
    NID_aes_128_ctr, NID_aes_128_gcm, NID_aes_128_ccm, NID_aes_128_xts, NID_aes_128_ocb,
    NID_aes_128_cbc_hmac_sha1, NID_aes_128_cbc_hmac_sha256,
    NID_aes_192_ecb, NID_aes_192_cbc, NID_aes_192_ofb128, NID_aes_192_cfb128, NID_aes_192_cfb1, NID_aes_192_cfb8,
    NID_aes_192_ctr, NID_aes_192_gcm, NID_aes_192_ccm, NID_aes_192_ocb,
    NID_aes_256_ecb, NID_aes_256_cbc, NID_aes_256_ofb128, NID_aes_256_cfb128, NID_aes_256_cfb1, NID_aes_256_cfb8,
    NID_aes_256_ctr, NID_aes_256_gcm, NID_aes_256_ccm, NID_aes_256_xts, NID_aes_256_ocb,
    NID_aes_256_cbc_hmac_sha1, NID_aes_256_cbc_hmac_sha256,
    // Three-key triple DES.
    NID_des_ede3_ecb, NID_des_ede3_cbc, NID_des_ede3_cfb64, NID_des_ede3_cfb1, NID_des_ede3_cfb8,
    NID_des_ede3_ofb64, NID_id_smime_alg_CMS3DESwrap};

// Ciphers that a default build of OpenSSL 1.0.2 had and its FIPS module refused (that build left
// RC5 out: unknown, not refused).
constexpr int refusedCiphers[] = {
    NID_des_ecb, NID_des_cbc, NID_des_cfb64, NID_des_cfb1, NID_des_cfb8, NID_des_ofb64, NID_desx_cbc,
    // Two-key triple DES.
    NID_des_ede_ecb, NID_des_ede_cbc, NID_des_ede_cfb64, NID_des_ede_ofb64,
    NID_rc2_ecb, NID_rc2_cbc, NID_rc2_40_cbc, NID_rc2_64_cbc, NID_rc2_cfb64, NID_rc2_ofb64,
    NID_rc4, NID_rc4_40, NID_rc4_hmac_md5,
    NID_bf_ecb, NID_bf_cbc, NID_bf_cfb64, NID_bf_ofb64,
    NID_cast5_ecb, NID_cast5_cbc, NID_cast5_cfb64, NID_cast5_ofb64,
    NID_idea_ecb, NID_idea_cbc, NID_idea_cfb64, NID_idea_ofb64,
    NID_seed_ecb, NID_seed_cbc, NID_seed_cfb128, NID_seed_ofb128,
    NID_camellia_128_ecb, NID_camellia_128_cbc, NID_camellia_128_cfb128, NID_camellia_128_cfb1,
    NID_camellia_128_cfb8, NID_camellia_128_ofb128,
    NID_camellia_192_ecb, NID_camellia_192_cbc, NID_camellia_192_cfb128, NID_camellia_192_cfb1,
    NID_camellia_192_cfb8, NID_camellia_192_ofb128,
    NID_camellia_256_ecb, NID_camellia_256_cbc, NID_camellia_256_cfb128, NID_camellia_256_cfb1,
    NID_camellia_256_cfb8, NID_camellia_256_ofb128,
    // The module had no AES key wrap: the library's own wrap ciphers carried no FIPS flag.
    NID_id_aes128_wrap, NID_id_aes192_wrap, NID_id_aes256_wrap,
    NID_id_aes128_wrap_pad, NID_id_aes192_wrap_pad, NID_id_aes256_wrap_pad};

// The curves of the module: those of FIPS 186-3 (NIST P, K and B curves) and no other.
constexpr int moduleCurves[] = {
    NID_X9_62_prime192v1, NID_secp224r1, NID_X9_62_prime256v1, NID_secp384r1, NID_secp521r1,
    NID_sect163k1, NID_sect163r2, NID_sect233k1, NID_sect233r1, NID_sect283k1, NID_sect283r1,
    NID_sect409k1, NID_sect409r1, NID_sect571k1, NID_sect571r1};

// Password-based encryption schemes with a fixed derivation digest and cipher: those of
// PKCS#12 and of PKCS#5 v1.5.
struct PbeScheme
{
    int scheme;
    int digest;
    int cipher;
};

constexpr PbeScheme pbeSchemes[] = {
    {NID_pbe_WithSHA1And128BitRC4, NID_sha1, NID_rc4},
    {NID_pbe_WithSHA1And40BitRC4, NID_sha1, NID_rc4_40},
    {NID_pbe_WithSHA1And3_Key_TripleDES_CBC, NID_sha1, NID_des_ede3_cbc},
    {NID_pbe_WithSHA1And2_Key_TripleDES_CBC, NID_sha1, NID_des_ede_cbc},
    {NID_pbe_WithSHA1And128BitRC2_CBC, NID_sha1, NID_rc2_cbc},
    {NID_pbe_WithSHA1And40BitRC2_CBC, NID_sha1, NID_rc2_40_cbc},
    {NID_pbeWithMD2AndDES_CBC, NID_md2, NID_des_cbc},
    {NID_pbeWithMD5AndDES_CBC, NID_md5, NID_des_cbc},
    {NID_pbeWithMD2AndRC2_CBC, NID_md2, NID_rc2_64_cbc},
    {NID_pbeWithMD5AndRC2_CBC, NID_md5, NID_rc2_64_cbc},
    {NID_pbeWithSHA1AndDES_CBC, NID_sha1, NID_des_cbc},
    {NID_pbeWithSHA1AndRC2_CBC, NID_sha1, NID_rc2_64_cbc},
};

template <std::size_t N>
bool Contains(const int (&list)[N], int nid)
{
    return std::find(std::begin(list), std::end(list), nid) != std::end(list);
}

Verdict ClassifyDigest(int nid)
{
    if (Contains(approvedDigests, nid))
    {
        return Verdict::Approved;
    }
    return Contains(refusedDigests, nid) ? Verdict::Refused : Verdict::Unknown;
}

Verdict ClassifyCipher(int nid)
{
    if (Contains(approvedCiphers, nid))
    {
        return Verdict::Approved;
    }
    return Contains(refusedCiphers, nid) ? Verdict::Refused : Verdict::Unknown;
}

const PbeScheme* FindPbeScheme(int nid)
{
    const auto found = std::find_if(std::begin(pbeSchemes), std::end(pbeSchemes),
                                    [nid](const PbeScheme& scheme) { return scheme.scheme == nid; });
    return found == std::end(pbeSchemes) ? nullptr : found;
}

int ResolveMacDigest(int nid)
{
    const auto found = std::find_if(std::begin(macDigestNames), std::end(macDigestNames),
                                    [nid](const DigestName& name) { return name.name == nid; });
    return found == std::end(macDigestNames) ? nid : found->digest;
}

// --- FIPS 140-3: OpenSSL 3.5's FIPS provider ------------------------------------------------

// The digests of the provider (SHAKE has no HMAC, so no use here).
constexpr int approvedDigests1403[] = {NID_sha1,       NID_sha224,     NID_sha256,     NID_sha384,
                                       NID_sha512,     NID_sha512_224, NID_sha512_256, NID_sha3_224,
                                       NID_sha3_256,   NID_sha3_384,   NID_sha3_512};

// The provider's AES in every mode it has, and three-key triple DES (kept for decryption).
constexpr int approvedCiphers1403[] = {
    NID_aes_128_ecb, NID_aes_128_cbc, NID_aes_128_ofb128, NID_aes_128_cfb128, NID_aes_128_cfb1, NID_aes_128_cfb8,
    NID_aes_128_ctr, NID_aes_128_gcm, NID_aes_128_ccm, NID_aes_128_xts, NID_id_aes128_wrap, NID_id_aes128_wrap_pad,
    NID_aes_128_cbc_hmac_sha1, NID_aes_128_cbc_hmac_sha256,
    NID_aes_192_ecb, NID_aes_192_cbc, NID_aes_192_ofb128, NID_aes_192_cfb128, NID_aes_192_cfb1, NID_aes_192_cfb8,
    NID_aes_192_ctr, NID_aes_192_gcm, NID_aes_192_ccm, NID_id_aes192_wrap, NID_id_aes192_wrap_pad,
    NID_aes_256_ecb, NID_aes_256_cbc, NID_aes_256_ofb128, NID_aes_256_cfb128, NID_aes_256_cfb1, NID_aes_256_cfb8,
    NID_aes_256_ctr, NID_aes_256_gcm, NID_aes_256_ccm, NID_aes_256_xts, NID_id_aes256_wrap, NID_id_aes256_wrap_pad,
    NID_aes_256_cbc_hmac_sha1, NID_aes_256_cbc_hmac_sha256,
    NID_des_ede3_ecb, NID_des_ede3_cbc};

// Key types with a key manager in the provider that default properties fips=yes reach (its
// X25519 and X448 are marked fips=no); an EC key also needs one of its curves.
constexpr int approvedKeyTypes1403[] = {NID_rsaEncryption,  NID_rsassaPss,           NID_dsa,    NID_dhKeyAgreement,
                                        NID_dhpublicnumber, NID_X9_62_id_ecPublicKey, NID_ED25519, NID_ED448};

// The NIST curves, prime and binary: the provider's EC has no other named curve.
constexpr int approvedCurves1403[] = {
    NID_secp224r1, NID_X9_62_prime256v1, NID_secp384r1, NID_secp521r1,
    NID_sect233k1, NID_sect283k1, NID_sect409k1, NID_sect571k1,
    NID_sect233r1, NID_sect283r1, NID_sect409r1, NID_sect571r1};

// The PKCS#12 key derivation has no NID: a value no NID below the reason's mask takes names it.
constexpr int pkcs12KdfAlgorithm = 0xFFF;
constexpr const char* pkcs12KdfName = "PKCS12KDF";

// The provider's PBKDF2 clears its approval indicator (and goes on) below these.
constexpr std::size_t approvedMinimumSaltLength = 16;
constexpr long approvedMinimumIterations = 1000;

// 1403: approved when in the list; refused when OpenSSL knows the algorithm (the provider lacks
// it); unknown otherwise.
Verdict ClassifyDigest1403(int nid)
{
    if (Contains(approvedDigests1403, nid))
    {
        return Verdict::Approved;
    }
    return EVP_get_digestbynid(nid) != nullptr ? Verdict::Refused : Verdict::Unknown;
}

// Ciphers that OpenSSL 3.5 has in its legacy provider and our build leaves out (Debian builds
// OpenSSL 3.0 without IDEA): the product's library knows them, so they are refused, not unknown.
constexpr int ciphersKnownTo35[] = {NID_idea_ecb, NID_idea_cbc, NID_idea_cfb64, NID_idea_ofb64};

Verdict ClassifyCipher1403(int nid)
{
    if (Contains(approvedCiphers1403, nid))
    {
        return Verdict::Approved;
    }
    return EVP_get_cipherbynid(nid) != nullptr || Contains(ciphersKnownTo35, nid) ? Verdict::Refused
                                                                                   : Verdict::Unknown;
}

// --- Our error library -------------------------------------------------------------------

constexpr int useCount = 5;
// A refusal's reason: the use in bits 12 and up, the algorithm's NID below.
constexpr int refusalUseShift = 12;
constexpr int refusalNidMask = (1 << refusalUseShift) - 1;
constexpr int reasonSelfTestFailed = 1;
constexpr int reasonCurveUnavailable = 2;
constexpr int reasonBooleanAttribute = 3;
constexpr int reasonAbsentPassword = 4;

constexpr std::size_t refusedAlgorithmCount = std::size(refusedDigests) + std::size(refusedCiphers);
constexpr std::size_t refusalTextCount = refusedAlgorithmCount * useCount;
constexpr std::size_t refusalTextSize = 96;

int RefusalReason(int nid, FipsAlgorithmUse use)
{
    return (static_cast<int>(use) << refusalUseShift) | (nid & refusalNidMask);
}

// OpenSSL keeps pointers to the texts until the process ends; the storage is trivially
// destructible, so it is never torn down before OpenSSL's own clean-up.
struct ErrorStringStorage
{
    std::array<ERR_STRING_DATA, 1 + 4 + refusalTextCount + 1> entries;
    std::array<std::array<char, refusalTextSize>, refusalTextCount> texts;
};

ErrorStringStorage errorStrings;

int RegisterErrorLibrary()
{
    const int library = ERR_get_next_error_library();
    std::size_t entry = 0;
    errorStrings.entries[entry++] = {ERR_PACK(library, 0, 0), "FIPS mode"};
    errorStrings.entries[entry++] = {ERR_PACK(0, 0, reasonSelfTestFailed), "known-answer self test failed"};
    errorStrings.entries[entry++] = {ERR_PACK(0, 0, reasonCurveUnavailable),
                                     "private key on a curve that FIPS mode does not have"};
    errorStrings.entries[entry++] = {ERR_PACK(0, 0, reasonBooleanAttribute),
                                     "certificate bag attribute holding a BOOLEAN, on which OpenSSL 1.0.2 crashes"};
    errorStrings.entries[entry++] = {ERR_PACK(0, 0, reasonAbsentPassword),
                                     "the MAC was made without a password, and FIPS mode's PBKDF2 takes no absent "
                                     "password"};

    std::size_t text = 0;
    const auto addRefusals = [&](const int nid) {
        for (int use = 1; use <= useCount; ++use)
        {
            auto& buffer = errorStrings.texts[text++];
            std::snprintf(buffer.data(), buffer.size(), "%s for %s disabled for fips", OBJ_nid2sn(nid),
                          GetFipsAlgorithmUseText(static_cast<FipsAlgorithmUse>(use)));
            errorStrings.entries[entry++] = {
                ERR_PACK(0, 0, RefusalReason(nid, static_cast<FipsAlgorithmUse>(use))), buffer.data()};
        }
    };
    std::for_each(std::begin(refusedDigests), std::end(refusedDigests), addRefusals);
    std::for_each(std::begin(refusedCiphers), std::end(refusedCiphers), addRefusals);
    errorStrings.entries[entry] = {0, nullptr};

    ERR_load_strings(library, errorStrings.entries.data());
    return library;
}

int ErrorLibrary()
{
    static const int library = RegisterErrorLibrary();
    return library;
}

// --- Unsupported algorithms ----------------------------------------------------------------

void QueueUnsupported(int library, int reason, const ASN1_OBJECT* algorithm)
{
    std::array<char, 96> name{};
    if (algorithm == nullptr || OBJ_obj2txt(name.data(), static_cast<int>(name.size()), algorithm, 0) <= 0)
    {
        ERR_raise(library, reason);
        return;
    }
    ERR_raise_data(library, reason, "algorithm: %s", name.data());
}

void QueueUnsupported(int library, int reason, int nid)
{
    const ASN1_OBJECT* object = OBJ_nid2obj(nid);
    QueueUnsupported(library, reason, object);
}

bool CheckDigestForUse(int nid, FipsAlgorithmUse use, int unsupportedLibrary, int unsupportedReason)
{
    switch (Is1403() ? ClassifyDigest1403(nid) : ClassifyDigest(nid))
    {
    case Verdict::Approved:
        return true;
    case Verdict::Refused:
        FipsMode::QueueRefusal(nid, use);
        return false;
    case Verdict::Unknown:
        break;
    }
    QueueUnsupported(unsupportedLibrary, unsupportedReason, nid);
    return false;
}

bool CheckCipherForUse(int nid, FipsAlgorithmUse use)
{
    switch (Is1403() ? ClassifyCipher1403(nid) : ClassifyCipher(nid))
    {
    case Verdict::Approved:
        return true;
    case Verdict::Refused:
        FipsMode::QueueRefusal(nid, use);
        return false;
    case Verdict::Unknown:
        break;
    }
    QueueUnsupported(ERR_LIB_EVP, EVP_R_UNSUPPORTED_CIPHER, nid);
    return false;
}

// A scheme's algorithms were both looked up before either was used, so an unknown one fails
// first; then the key derivation ran before the cipher was set up.
bool CheckPbeScheme(const PbeScheme& scheme, FipsAlgorithmUse use)
{
    if (Is1403())
    {
        // The provider has neither the PKCS#12 key derivation nor PKCS#5 v1.5's: the scheme is
        // refused as a whole, unless OpenSSL does not know one of its parts at all.
        if (EVP_get_cipherbynid(scheme.cipher) == nullptr)
        {
            QueueUnsupported(ERR_LIB_EVP, EVP_R_UNKNOWN_CIPHER, scheme.cipher);
            return false;
        }
        if (EVP_get_digestbynid(scheme.digest) == nullptr)
        {
            QueueUnsupported(ERR_LIB_EVP, EVP_R_UNKNOWN_DIGEST, scheme.digest);
            return false;
        }
        FipsMode::QueueRefusal(scheme.scheme, use);
        return false;
    }
    if (ClassifyCipher(scheme.cipher) == Verdict::Unknown)
    {
        QueueUnsupported(ERR_LIB_EVP, EVP_R_UNKNOWN_CIPHER, scheme.cipher);
        return false;
    }
    if (ClassifyDigest(scheme.digest) == Verdict::Unknown)
    {
        QueueUnsupported(ERR_LIB_EVP, EVP_R_UNKNOWN_DIGEST, scheme.digest);
        return false;
    }
    return CheckDigestForUse(scheme.digest, use, ERR_LIB_EVP, EVP_R_UNKNOWN_DIGEST) &&
           CheckCipherForUse(scheme.cipher, use);
}

// PBES2 in the order 1.0.2 used it: the cipher, then PBKDF2 and its PRF digest.
bool CheckPbes2(const ASN1_TYPE* parameter, FipsAlgorithmUse use)
{
    Pkcs12Pbes2 pbes2(parameter);
    if (!pbes2.Complete())
    {
        ERR_raise(ERR_LIB_EVP, EVP_R_DECODE_ERROR);
        return false;
    }
    if (!CheckCipherForUse(OBJ_obj2nid(pbes2.Encryption()->algorithm), use))
    {
        return false;
    }
    const ASN1_OBJECT* keyDerivation = pbes2.KeyDerivation()->algorithm;
    if (Is1403() && OBJ_obj2nid(keyDerivation) == NID_id_scrypt)
    {
        FipsMode::QueueRefusal(NID_id_scrypt, use);
        return false;
    }
    if (OBJ_obj2nid(keyDerivation) != NID_id_pbkdf2)
    {
        QueueUnsupported(ERR_LIB_EVP, EVP_R_UNSUPPORTED_KEY_DERIVATION_FUNCTION, keyDerivation);
        return false;
    }
    if (!pbes2.DecodePbkdf2())
    {
        ERR_raise(ERR_LIB_EVP, EVP_R_DECODE_ERROR);
        return false;
    }
    const int prf = pbes2.PrfNid();
    int digest = NID_undef;
    if (!EVP_PBE_find(EVP_PBE_TYPE_PRF, prf, nullptr, &digest, nullptr))
    {
        QueueUnsupported(ERR_LIB_EVP, EVP_R_UNSUPPORTED_PRF, prf);
        return false;
    }
    return CheckDigestForUse(digest, use, ERR_LIB_EVP, EVP_R_UNSUPPORTED_PRF);
}


// The PBKDF2 parameters of a PBES2 identifier, or of a PBMAC1 identifier's key derivation.
std::string DescribeUnapprovedPbkdf2(const std::string& salt, long iterations)
{
    std::string text;
    if (salt.size() < approvedMinimumSaltLength)
    {
        text = "PBKDF2 salt of " + std::to_string(salt.size()) + " bytes, under " +
               std::to_string(approvedMinimumSaltLength);
    }
    if (iterations < approvedMinimumIterations)
    {
        text += (text.empty() ? "" : "; ") + std::string("PBKDF2 count of ") + std::to_string(iterations) +
                ", under " + std::to_string(approvedMinimumIterations);
    }
    return text;
}

} // namespace

bool FipsMode::IsEnabled()
{
    return fipsModeOn.load();
}

bool FipsMode::Enable()
{
    return Enable(FipsSelfTest::StandardTests());
}

bool FipsMode::Enable(FipsStandard standard)
{
    if (!Enable())
    {
        return false;
    }
    fipsStandard.store(standard);
    return true;
}

FipsStandard FipsMode::Standard()
{
    return fipsStandard.load();
}

bool FipsMode::Enable(const std::vector<FipsKnownAnswerTest>& selfTests)
{
    if (!FipsSelfTest::Run(selfTests))
    {
        return false;
    }
    fipsModeOn.store(true);
    return true;
}

void FipsMode::Disable()
{
    fipsModeOn.store(false);
    fipsStandard.store(FipsStandard::Fips1402);
}

std::string FipsMode::TakeFirstErrorText()
{
    const char* data = nullptr;
    int flags = 0;
    const unsigned long code = ERR_get_error_all(nullptr, nullptr, nullptr, &data, &flags);
    if (code == 0)
    {
        return std::string();
    }
    std::array<char, 256> buffer{};
    ERR_error_string_n(code, buffer.data(), buffer.size());
    std::string text(buffer.data());
    if (data != nullptr && (flags & ERR_TXT_STRING) != 0 && *data != '\0')
    {
        text += " (";
        text += data;
        text += ")";
    }
    return text;
}

bool FipsMode::CheckDigest(int digestNid, FipsAlgorithmUse use)
{
    if (!IsEnabled())
    {
        return true;
    }
    return CheckDigestForUse(digestNid, use, ERR_LIB_EVP, EVP_R_UNSUPPORTED_ALGORITHM);
}

bool FipsMode::CheckMacDigest(int nameNid)
{
    if (!IsEnabled())
    {
        return true;
    }
    if (Is1403() && nameNid != NID_pbmac1)
    {
        // The digest is fetched first; then the key is derived with the PKCS#12 key derivation,
        // which the provider lacks whatever the digest.
        if (!CheckDigestForUse(nameNid, FipsAlgorithmUse::Mac, ERR_LIB_PKCS12, PKCS12_R_UNKNOWN_DIGEST_ALGORITHM))
        {
            return false;
        }
        QueueRefusal(pkcs12KdfAlgorithm, FipsAlgorithmUse::Mac);
        return false;
    }
    return CheckDigestForUse(ResolveMacDigest(nameNid), FipsAlgorithmUse::Mac, ERR_LIB_PKCS12,
                             PKCS12_R_UNKNOWN_DIGEST_ALGORITHM);
}

bool FipsMode::CheckCipher(int cipherNid, FipsAlgorithmUse use)
{
    return !IsEnabled() || CheckCipherForUse(cipherNid, use);
}

bool FipsMode::CheckPasswordBasedEncryption(const X509_ALGOR* algorithm, FipsAlgorithmUse use)
{
    if (!IsEnabled())
    {
        return true;
    }
    if (algorithm == nullptr || algorithm->algorithm == nullptr)
    {
        ERR_raise(ERR_LIB_EVP, EVP_R_DECODE_ERROR);
        return false;
    }
    const int nid = OBJ_obj2nid(algorithm->algorithm);
    if (nid == NID_pbes2)
    {
        return CheckPbes2(algorithm->parameter, use);
    }
    const PbeScheme* scheme = FindPbeScheme(nid);
    if (scheme == nullptr)
    {
        QueueUnsupported(ERR_LIB_EVP, EVP_R_UNKNOWN_PBE_ALGORITHM, algorithm->algorithm);
        return false;
    }
    return CheckPbeScheme(*scheme, use);
}

bool FipsMode::CheckPasswordBasedEncryption(int nid, FipsAlgorithmUse use)
{
    if (!IsEnabled() || nid == 0 || nid == -1)
    {
        return true;
    }
    if (const PbeScheme* scheme = FindPbeScheme(nid))
    {
        return CheckPbeScheme(*scheme, use);
    }
    // Any other NID is a cipher that PKCS12_create uses under PBES2 with its default PRF,
    // HMAC-SHA-256, which is approved.
    return CheckCipherForUse(nid, use);
}

bool FipsMode::CheckPbmac1(const X509_ALGOR* algorithm)
{
    if (!IsEnabled())
    {
        return true;
    }
    if (!Is1403())
    {
        return CheckMacDigest(NID_pbmac1);
    }
    Pkcs12Pbmac1::Parameters parameters;
    return Pkcs12Pbmac1::Decode(algorithm, parameters) &&
           CheckDigestForUse(parameters.hmacDigest, FipsAlgorithmUse::Mac, ERR_LIB_EVP, EVP_R_UNSUPPORTED_ALGORITHM) &&
           CheckDigestForUse(parameters.prfDigest, FipsAlgorithmUse::Mac, ERR_LIB_EVP, EVP_R_UNSUPPORTED_PRF);
}

bool FipsMode::CheckPrivateKey(const PKCS8_PRIV_KEY_INFO* keyInfo)
{
    if (!IsEnabled() || !Is1403())
    {
        return true;
    }
    const ASN1_OBJECT* type = nullptr;
    const X509_ALGOR* algorithm = nullptr;
    if (PKCS8_pkey_get0(&type, nullptr, nullptr, &algorithm, keyInfo) != 1)
    {
        ERR_raise(ERR_LIB_EVP, EVP_R_DECODE_ERROR);
        return false;
    }
    const int nid = OBJ_obj2nid(type);
    if (!Contains(approvedKeyTypes1403, nid))
    {
        // A key OpenSSL 3.0 cannot decode (ML-DSA, ML-KEM, SLH-DSA, ...) is not checked, so it is
        // no answer of 0; SM2 and the like are refused.
        if (nid != NID_undef && EVP_PKEY_asn1_find(nullptr, nid) != nullptr)
        {
            QueueRefusal(nid, FipsAlgorithmUse::PrivateKey);
            return false;
        }
        QueueUnsupported(ERR_LIB_EVP, EVP_R_UNSUPPORTED_PRIVATE_KEY_ALGORITHM, type);
        return false;
    }
    if (nid != NID_X9_62_id_ecPublicKey)
    {
        return true;
    }
    const ASN1_OBJECT* curve = nullptr;
    int parameterType = 0;
    const void* parameter = nullptr;
    X509_ALGOR_get0(nullptr, &parameterType, &parameter, algorithm);
    if (parameterType == V_ASN1_OBJECT)
    {
        curve = static_cast<const ASN1_OBJECT*>(parameter);
    }
    // Explicit parameters name no curve the provider could match: refused as EC itself.
    const int curveNid = curve != nullptr ? OBJ_obj2nid(curve) : NID_X9_62_id_ecPublicKey;
    if (Contains(approvedCurves1403, curveNid))
    {
        return true;
    }
    if (curveNid == NID_undef)
    {
        QueueUnsupported(ERR_LIB_EVP, EVP_R_UNSUPPORTED_PRIVATE_KEY_ALGORITHM, curve);
        return false;
    }
    QueueRefusal(curveNid, FipsAlgorithmUse::PrivateKey);
    return false;
}

std::string FipsMode::GetUnapprovedParameters(const X509_ALGOR* algorithm)
{
    if (!Is1403() || algorithm == nullptr)
    {
        return std::string();
    }
    ERR_set_mark();
    std::string text;
    const int nid = OBJ_obj2nid(algorithm->algorithm);
    if (nid == NID_pbmac1)
    {
        Pkcs12Pbmac1::Parameters parameters;
        if (Pkcs12Pbmac1::Decode(algorithm, parameters))
        {
            text = DescribeUnapprovedPbkdf2(parameters.salt, parameters.iterations);
        }
    }
    else if (nid == NID_pbes2)
    {
        Pkcs12Pbes2 pbes2(algorithm->parameter);
        const ASN1_OCTET_STRING* salt = pbes2.DecodePbkdf2() ? pbes2.Salt() : nullptr;
        if (salt != nullptr)
        {
            text = DescribeUnapprovedPbkdf2(std::string(reinterpret_cast<const char*>(ASN1_STRING_get0_data(salt)),
                                                        static_cast<std::size_t>(ASN1_STRING_length(salt))),
                                            ASN1_INTEGER_get(pbes2.IterationCount()));
        }
    }
    ERR_pop_to_mark();
    return text;
}

bool FipsMode::CheckKeyCurve(const EVP_PKEY* key)
{
    if (!IsEnabled() || Is1403() || key == nullptr || !(EVP_PKEY_is_a(key, "EC") || EVP_PKEY_is_a(key, "SM2")))
    {
        return true;
    }
    // Parameters given in full are named after the curve they match; ones that match no curve
    // were a curve like any other to the module and keep their answer.
    std::array<char, 80> name{};
    std::size_t length = 0;
    if (EVP_PKEY_get_utf8_string_param(key, OSSL_PKEY_PARAM_GROUP_NAME, name.data(), name.size(), &length) != 1)
    {
        return true;
    }
    const int curve = OBJ_txt2nid(name.data());
    if (Contains(moduleCurves, curve))
    {
        return true;
    }
    ERR_raise_data(ErrorLibrary(), reasonCurveUnavailable, "%s", name.data());
    return false;
}

void FipsMode::QueueBooleanAttribute(int attributeNid)
{
    const char* name = OBJ_nid2sn(attributeNid);
    ERR_raise_data(ErrorLibrary(), reasonBooleanAttribute, "%s", name != nullptr ? name : "attribute");
}

void FipsMode::QueueAbsentPassword()
{
    ERR_raise(ErrorLibrary(), reasonAbsentPassword);
}

bool FipsMode::IsUnopenable(unsigned long errorCode)
{
    if (ERR_SYSTEM_ERROR(errorCode) || ERR_GET_LIB(errorCode) != ErrorLibrary())
    {
        return false;
    }
    const int reason = ERR_GET_REASON(errorCode);
    return reason == reasonCurveUnavailable || reason == reasonBooleanAttribute || reason == reasonAbsentPassword;
}

void FipsMode::QueueSelfTestFailure(const std::string& testName)
{
    ERR_raise_data(ErrorLibrary(), reasonSelfTestFailed, "%s", testName.c_str());
}

void FipsMode::QueueRefusal(int nid, FipsAlgorithmUse use)
{
    if (!Is1403())
    {
        ERR_raise(ErrorLibrary(), RefusalReason(nid, use));
        return;
    }
    // The 140-3 refusals have no registered text: the words travel with the error.
    const char* name = nid == pkcs12KdfAlgorithm ? pkcs12KdfName : OBJ_nid2sn(nid);
    ERR_raise_data(ErrorLibrary(), RefusalReason(nid, use), "%s for %s disabled for fips 140-3",
                   name != nullptr ? name : "algorithm", GetFipsAlgorithmUseText(use));
}

bool FipsMode::IsRefusal(unsigned long errorCode)
{
    return !ERR_SYSTEM_ERROR(errorCode) && ERR_GET_LIB(errorCode) == ErrorLibrary() &&
           (ERR_GET_REASON(errorCode) >> refusalUseShift) != 0;
}

int FipsMode::GetRefusedAlgorithm(unsigned long errorCode)
{
    return IsRefusal(errorCode) ? ERR_GET_REASON(errorCode) & refusalNidMask : 0;
}

int FipsMode::GetRefusedUse(unsigned long errorCode)
{
    return IsRefusal(errorCode) ? ERR_GET_REASON(errorCode) >> refusalUseShift : 0;
}

}}} // namespace Torvex::Utility::Security

namespace Torvex { namespace Utility { namespace Security {

std::string FipsMode::GetRefusedAlgorithmName(unsigned long errorCode)
{
    if (!IsRefusal(errorCode))
    {
        return std::string();
    }
    const int nid = GetRefusedAlgorithm(errorCode);
    if (nid == pkcs12KdfAlgorithm)
    {
        return pkcs12KdfName;
    }
    const char* name = OBJ_nid2sn(nid);
    return name != nullptr ? name : "an algorithm";
}

}}} // namespace Torvex::Utility::Security
