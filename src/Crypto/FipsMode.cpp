#include "Crypto/FipsMode.h"

#include "Crypto/FipsSelfTest.h"
#include "Crypto/OpenSslManager.h"

#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/objects.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdio>
#include <iterator>
#include <string>

namespace Torvex { namespace Crypto {

namespace {

const OpenSslManager& openSslManager = OpenSslManager::Instance();

std::atomic<bool> fipsModeOn{false};
std::atomic<FipsStandard> fipsStandard{FipsStandard::Fips1402};

// --- FIPS 140-2: OpenSSL 1.0.2's module ----------------------------------------------------

constexpr int approvedDigests[] = {NID_sha1, NID_sha224, NID_sha256, NID_sha384, NID_sha512};

// Digests that a default build of OpenSSL 1.0.2 had and its FIPS module refused. That build left
// MD2 out, and MD5-SHA1 only came later: both are unknown, not refused.
constexpr int refusedDigests[] = {
    NID_md4, NID_md5, NID_mdc2, NID_ripemd160, NID_whirlpool, NID_sha,
    // The digest objects for DSA and ECDSA signatures (SHA-1 or SHA-0 inside): no FIPS digests.
    NID_dsaWithSHA1, NID_dsaWithSHA, NID_ecdsa_with_SHA1};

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
    // The module had no AES key wrap: the library's own wrap ciphers carried no FIPS flag. Key
    // wrap with padding came with 1.1.0: unknown to 1.0.2.
    NID_id_aes128_wrap, NID_id_aes192_wrap, NID_id_aes256_wrap};

// The curves of FIPS 186-3 (NIST P, K and B curves), which both modules have.
constexpr int nistCurves[] = {
    NID_X9_62_prime192v1, NID_secp224r1, NID_X9_62_prime256v1, NID_secp384r1, NID_secp521r1,
    NID_sect163k1, NID_sect163r2, NID_sect233k1, NID_sect233r1, NID_sect283k1, NID_sect283r1,
    NID_sect409k1, NID_sect409r1, NID_sect571k1, NID_sect571r1};

// 1.0.2's module also loaded keys on secp256k1, which it did not list among its curves but did
// not refuse either; brainpool and SM2 came later.
constexpr int moduleCurvesBeyondNist[] = {NID_secp256k1};

template <std::size_t N>
bool Contains(const int (&list)[N], int nid)
{
    return std::find(std::begin(list), std::end(list), nid) != std::end(list);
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

// Ciphers that OpenSSL 3.5 has in its legacy provider and our build leaves out (Debian builds
// OpenSSL 3.0 without IDEA): the product's library knows them, so they are refused, not unknown.
constexpr int ciphersKnownTo35[] = {NID_idea_ecb, NID_idea_cbc, NID_idea_cfb64, NID_idea_ofb64};

constexpr const char* pkcs12KdfName = "PKCS12KDF";

// --- Our error library -------------------------------------------------------------------

constexpr int useCount = 6;
// A refusal's reason: the use in bits 12 and up, the algorithm's NID below.
constexpr int refusalUseShift = 12;
constexpr int refusalNidMask = (1 << refusalUseShift) - 1;
constexpr int reasonSelfTestFailed = 1;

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
    std::array<ERR_STRING_DATA, 1 + 1 + refusalTextCount + 1> entries;
    std::array<std::array<char, refusalTextSize>, refusalTextCount> texts;
};

ErrorStringStorage errorStrings;

int RegisterErrorLibrary()
{
    const int library = ERR_get_next_error_library();
    std::size_t entry = 0;
    errorStrings.entries[entry++] = {ERR_PACK(library, 0, 0), "FIPS mode"};
    errorStrings.entries[entry++] = {ERR_PACK(0, 0, reasonSelfTestFailed), "known-answer self test failed"};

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

FipsStandard FipsMode::Standard()
{
    return fipsStandard.load();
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

FipsAlgorithmStatus FipsMode::ClassifyDigest(FipsStandard standard, int digestNid)
{
    if (standard == FipsStandard::Fips1403)
    {
        if (Contains(approvedDigests1403, digestNid))
        {
            return FipsAlgorithmStatus::Approved;
        }
        return EVP_get_digestbynid(digestNid) != nullptr ? FipsAlgorithmStatus::Refused : FipsAlgorithmStatus::Unknown;
    }
    if (Contains(approvedDigests, digestNid))
    {
        return FipsAlgorithmStatus::Approved;
    }
    return Contains(refusedDigests, digestNid) ? FipsAlgorithmStatus::Refused : FipsAlgorithmStatus::Unknown;
}

FipsAlgorithmStatus FipsMode::ClassifyCipher(FipsStandard standard, int cipherNid)
{
    if (standard == FipsStandard::Fips1403)
    {
        if (Contains(approvedCiphers1403, cipherNid))
        {
            return FipsAlgorithmStatus::Approved;
        }
        return EVP_get_cipherbynid(cipherNid) != nullptr || Contains(ciphersKnownTo35, cipherNid)
                   ? FipsAlgorithmStatus::Refused
                   : FipsAlgorithmStatus::Unknown;
    }
    if (Contains(approvedCiphers, cipherNid))
    {
        return FipsAlgorithmStatus::Approved;
    }
    return Contains(refusedCiphers, cipherNid) ? FipsAlgorithmStatus::Refused : FipsAlgorithmStatus::Unknown;
}

bool FipsMode::HasCurve(FipsStandard standard, int curveNid)
{
    return Contains(nistCurves, curveNid) ||
           (standard == FipsStandard::Fips1402 && Contains(moduleCurvesBeyondNist, curveNid));
}

bool FipsMode::CheckDigest(int digestNid, FipsAlgorithmUse use)
{
    if (!IsEnabled())
    {
        return true;
    }
    switch (ClassifyDigest(Standard(), digestNid))
    {
    case FipsAlgorithmStatus::Approved:
        return true;
    case FipsAlgorithmStatus::Refused:
        QueueRefusal(digestNid, use);
        return false;
    case FipsAlgorithmStatus::Unknown:
        break;
    }
    const char* name = OBJ_nid2sn(digestNid);
    ERR_raise_data(ERR_LIB_EVP, EVP_R_UNSUPPORTED_ALGORITHM, "algorithm: %s", name != nullptr ? name : "unknown");
    return false;
}

void FipsMode::QueueSelfTestFailure(const std::string& testName)
{
    ERR_raise_data(ErrorLibrary(), reasonSelfTestFailed, "%s", testName.c_str());
}

void FipsMode::QueueRefusal(int nid, FipsAlgorithmUse use)
{
    if (Standard() != FipsStandard::Fips1403 && nid != Pkcs12KeyDerivation)
    {
        ERR_raise(ErrorLibrary(), RefusalReason(nid, use));
        return;
    }
    // Refusals without a registered text: the words travel with the error.
    const char* name = nid == Pkcs12KeyDerivation ? pkcs12KdfName : OBJ_nid2sn(nid);
    ERR_raise_data(ErrorLibrary(), RefusalReason(nid, use), "%s for %s disabled for fips%s",
                   name != nullptr ? name : "algorithm", GetFipsAlgorithmUseText(use),
                   Standard() == FipsStandard::Fips1403 ? " 140-3" : "");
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

std::string FipsMode::GetRefusedAlgorithmName(unsigned long errorCode)
{
    if (!IsRefusal(errorCode))
    {
        return std::string();
    }
    const int nid = GetRefusedAlgorithm(errorCode);
    if (nid == Pkcs12KeyDerivation)
    {
        return pkcs12KdfName;
    }
    const char* name = OBJ_nid2sn(nid);
    return name != nullptr ? name : "an algorithm";
}

}} // namespace Torvex::Crypto
