/*
 * Computes the PBMAC1 value of a container for both checking and writing. Both paths take the DER
 * encoding, cut the authenticated safe's content out of it through a private ASN.1 view, derive a
 * key with PBKDF2 and run HMAC over that content. Verify compares the result with the stored MAC,
 * and Set first writes the new algorithm parameters into the container, then decodes them again to
 * compute the value it stores. Failures in Verify come back as false with the error queue
 * restored, while Set throws.
 */
#include "Pkcs12/Pkcs12Pbmac1.h"

#include "Pkcs12/HmacDigestTable.h"
#include "Pkcs12/Pbmac1Parameters.h"
#include "Crypto/OpenSslError.h"
#include "Crypto/OpenSslPointer.h"

#include <openssl/asn1t.h>
#include <openssl/err.h>
#include <openssl/hmac.h>
#include <openssl/pkcs7.h>
#include <openssl/rand.h>

#include <array>
#include <limits>
#include <vector>

namespace Torvex { namespace Pkcs12 {

namespace {

using Crypto::detail::OpenSslAlgorithmPointer;
using Crypto::detail::OpenSslMemoryPointer;
using Crypto::detail::OpenSslPbkdf2ParametersPointer;
using Crypto::detail::OpenSslPointer;

// PFX ::= SEQUENCE { version INTEGER, authSafe ContentInfo, macData MacData OPTIONAL }, as far as
// the MAC needs it: OpenSSL 3.0 keeps its own declaration private.
struct PFX_VIEW
{
    ASN1_INTEGER* version;
    PKCS7* authSafe;
    // NULL in a container without a MAC, since the template marks the field optional.
    PKCS12_MAC_DATA* macData;
};

ASN1_SEQUENCE(PFX_VIEW) = {
    ASN1_SIMPLE(PFX_VIEW, version, ASN1_INTEGER),
    ASN1_SIMPLE(PFX_VIEW, authSafe, PKCS7),
    ASN1_OPT(PFX_VIEW, macData, PKCS12_MAC_DATA),
} ASN1_SEQUENCE_END(PFX_VIEW)

void FreePfxView(PFX_VIEW* view) noexcept
{
    ASN1_item_free(reinterpret_cast<ASN1_VALUE*>(view), ASN1_ITEM_rptr(PFX_VIEW));
}

using PfxViewPointer = OpenSslPointer<PFX_VIEW, FreePfxView>;

// The bytes the MAC covers: the content of the authenticated safe, a PKCS#7 data.
bool AuthenticatedSafeContent(const unsigned char* der, long size, std::vector<unsigned char>& content)
{
    // Decoding advances the pointer it is given, so it works on a copy.
    const unsigned char* cursor = der;
    // The mark lets a failed decode drop its own errors while those queued earlier stay.
    ERR_set_mark();
    const PfxViewPointer view(
        reinterpret_cast<PFX_VIEW*>(ASN1_item_d2i(nullptr, &cursor, size, ASN1_ITEM_rptr(PFX_VIEW))));
    ERR_pop_to_mark();
    // The type is tested before d.data is read because d is a union: for another PKCS#7 type the
    // same storage holds a different structure.
    if (view == nullptr || view->authSafe == nullptr || !PKCS7_type_is_data(view->authSafe) ||
        view->authSafe->d.data == nullptr)
    {
        return false;
    }
    const ASN1_OCTET_STRING* data = view->authSafe->d.data;
    content.assign(ASN1_STRING_get0_data(data), ASN1_STRING_get0_data(data) + ASN1_STRING_length(data));
    return true;
}

// Derives the key and writes the HMAC of `content` to `value`, with its size in `valueLength`.
// Returns false for parameters it cannot use, in which case nothing may have been added to
// OpenSSL's error queue.
bool ComputeMac(const std::vector<unsigned char>& content, const ProtectionAlgorithm& mac, const char* password,
                int passwordLength, std::array<unsigned char, EVP_MAX_MD_SIZE>& value, unsigned int& valueLength)
{
    const EVP_MD* prf = EVP_get_digestbynid(mac.prfDigest);
    const EVP_MD* hmacDigest = EVP_get_digestbynid(mac.digest);
    // These checks come before the casts and buffers below: the key length limit equals the size
    // of `key`, so the derivation cannot write past it, and the salt's size has to fit the int
    // that OpenSSL takes.
    if (mac.kind != ProtectionAlgorithm::Kind::Pbmac1 || mac.derivation != KeyDerivation::Pbkdf2 || prf == nullptr ||
        hmacDigest == nullptr || !mac.CountUsable() || mac.keyLength < 1 || mac.keyLength > Pkcs12Pbmac1::MaxKeyLength ||
        mac.salt.size() > static_cast<std::size_t>(std::numeric_limits<int>::max()))
    {
        return false;
    }
    std::array<unsigned char, EVP_MAX_MD_SIZE> key{};
    const bool derived =
        PKCS5_PBKDF2_HMAC(password, passwordLength, reinterpret_cast<const unsigned char*>(mac.salt.data()),
                          static_cast<int>(mac.salt.size()), static_cast<int>(mac.iterations), prf, mac.keyLength,
                          key.data()) == 1;
    const bool computed = derived && HMAC(hmacDigest, key.data(), mac.keyLength, content.data(), content.size(),
                                          value.data(), &valueLength) != nullptr;
    // Runs whether or not the derivation and HMAC succeeded, so the key never stays on the stack.
    // OPENSSL_cleanse is used because an ordinary fill of a dying buffer may be optimised away.
    OPENSSL_cleanse(key.data(), key.size());
    return computed;
}

[[noreturn]] void Fail()
{
    Crypto::ThrowOpenSslError(TORVEX_THROW_LOCATION);
}

} // namespace

bool Pkcs12Pbmac1::Verify(const PKCS12* container, const unsigned char* der, long size, const ProtectionAlgorithm& mac,
                          const char* password, int length)
{
    const ASN1_OCTET_STRING* expected = nullptr;
    PKCS12_get0_mac(&expected, nullptr, nullptr, nullptr, container);
    std::vector<unsigned char> content;
    std::array<unsigned char, EVP_MAX_MD_SIZE> value{};
    unsigned int valueLength = 0;
    ERR_set_mark();
    // The order matters: a container without a MAC stops at the first test, and a key that is too
    // short stops before any derivation is paid for. The lower limit is enforced here; ComputeMac
    // itself takes lengths from 1.
    const bool computed = expected != nullptr && mac.keyLength >= MinKeyLength &&
                          AuthenticatedSafeContent(der, size, content) &&
                          ComputeMac(content, mac, password, length, value, valueLength);
    ERR_pop_to_mark();
    // The lengths are compared first, so the constant-time comparison never reads beyond the
    // stored MAC.
    return computed && static_cast<int>(valueLength) == ASN1_STRING_length(expected) &&
           CRYPTO_memcmp(value.data(), ASN1_STRING_get0_data(expected), valueLength) == 0;
}

void Pkcs12Pbmac1::Set(PKCS12* container, const char* password, int length, int iterations, int saltLength,
                       const EVP_MD* digest)
{
    // The digest becomes the matching HMAC identifier, used below both as PBKDF2's PRF and as the
    // MAC scheme. A digest the table cannot map ends in the error below.
    const int hmacNid = HmacDigestTable::HmacOf(EVP_MD_get_type(digest));
    const int keyLength = EVP_MD_get_size(digest);
    if (hmacNid == NID_undef || keyLength <= 0 || saltLength < 0 || iterations < 1)
    {
        // No OpenSSL call has to have failed at this point, so a code is queued for the exception
        // to report.
        ERR_raise(ERR_LIB_PKCS12, PKCS12_R_MAC_SETUP_ERROR);
        Fail();
    }
    std::vector<unsigned char> salt(static_cast<std::size_t>(saltLength));
    if (saltLength > 0 && RAND_bytes(salt.data(), saltLength) != 1)
    {
        Fail();
    }
    // The PBKDF2 parameters with exactly this salt: PKCS5_pbkdf2_set draws one of its own for an
    // empty salt, so an empty one is put back afterwards.
    OpenSslAlgorithmPointer keyDerivation(PKCS5_pbkdf2_set(iterations, salt.data(), saltLength, hmacNid, keyLength));
    if (keyDerivation == nullptr)
    {
        Fail();
    }
    if (saltLength == 0)
    {
        // Unpacks the parameters, empties the salt and packs them again. `packed` starts as NULL
        // so that a new ASN1_TYPE is allocated; the old parameter is freed only once the new one
        // exists, and until then keyDerivation still owns a complete value if Fail throws.
        OpenSslPbkdf2ParametersPointer pbkdf2(static_cast<PBKDF2PARAM*>(
            ASN1_TYPE_unpack_sequence(ASN1_ITEM_rptr(PBKDF2PARAM), keyDerivation->parameter)));
        ASN1_TYPE* packed = nullptr;
        if (pbkdf2 == nullptr || pbkdf2->salt->type != V_ASN1_OCTET_STRING ||
            !ASN1_OCTET_STRING_set(pbkdf2->salt->value.octet_string, nullptr, 0) ||
            ASN1_TYPE_pack_sequence(ASN1_ITEM_rptr(PBKDF2PARAM), pbkdf2.get(), &packed) == nullptr)
        {
            Fail();
        }
        ASN1_TYPE_free(keyDerivation->parameter);
        keyDerivation->parameter = packed;
    }
    Pbmac1ParametersPointer parameters(PBMAC1PARAM_new());
    if (parameters == nullptr ||
        !X509_ALGOR_set0(parameters->messageAuthScheme, OBJ_nid2obj(hmacNid), V_ASN1_NULL, nullptr))
    {
        Fail();
    }
    // The algorithm already in the structure is freed before its pointer is overwritten. From the
    // release on, `parameters` owns the key derivation and frees it.
    X509_ALGOR_free(parameters->keyDerivationFunc);
    parameters->keyDerivationFunc = keyDerivation.release();
    ASN1_STRING* encoded = nullptr;
    if (ASN1_item_pack(parameters.get(), ASN1_ITEM_rptr(PBMAC1PARAM), &encoded) == nullptr)
    {
        Fail();
    }
    Crypto::detail::OpenSslPointer<ASN1_STRING, ASN1_STRING_free> sequence(encoded);

    // The MacData's own salt and count are not used by PBMAC1; they repeat PBKDF2's, as other
    // writers do. PKCS12_setup_mac wants a digest: the identifier is replaced right after.
    if (PKCS12_setup_mac(container, iterations, saltLength > 0 ? salt.data() : nullptr, saltLength, digest) != 1)
    {
        Fail();
    }
    const ASN1_OCTET_STRING* constMacValue = nullptr;
    const X509_ALGOR* constMacAlgorithm = nullptr;
    PKCS12_get0_mac(&constMacValue, &constMacAlgorithm, nullptr, nullptr, container);
    // Both belong to the container, which is ours to change.
    auto* macAlgorithm = const_cast<X509_ALGOR*>(constMacAlgorithm);
    auto* macValue = const_cast<ASN1_OCTET_STRING*>(constMacValue);
    // X509_ALGOR_set0 takes over the sequence only when it succeeds. That is why `sequence` is
    // released after this test and not in the call: on failure the smart pointer still frees it.
    if (macAlgorithm == nullptr || macValue == nullptr ||
        !X509_ALGOR_set0(macAlgorithm, OBJ_nid2obj(NID_pbmac1), V_ASN1_SEQUENCE, sequence.get()))
    {
        Fail();
    }
    sequence.release();

    unsigned char* der = nullptr;
    // The container is encoded before its MAC value is final. That is harmless, because only the
    // authenticated safe's content is taken from these bytes and the MAC does not cover its own
    // fields.
    const int size = i2d_PKCS12(container, &der);
    if (size <= 0)
    {
        Fail();
    }
    const OpenSslMemoryPointer ownedDer(der);
    // Decoding what was just stored makes the computation use the same salt, count, key length and
    // PRF that a reader of the file will find.
    const ProtectionAlgorithm mac = ProtectionAlgorithm::Decode(macAlgorithm);
    std::vector<unsigned char> content;
    std::array<unsigned char, EVP_MAX_MD_SIZE> value{};
    unsigned int valueLength = 0;
    if (!AuthenticatedSafeContent(der, size, content) || !ComputeMac(content, mac, password, length, value, valueLength) ||
        !ASN1_OCTET_STRING_set(macValue, value.data(), static_cast<int>(valueLength)))
    {
        // AuthenticatedSafeContent removes its own errors and ComputeMac can refuse without
        // queuing one, so a code is added here before throwing.
        ERR_raise(ERR_LIB_PKCS12, PKCS12_R_MAC_GENERATION_ERROR);
        Fail();
    }
}

}} // namespace Torvex::Pkcs12
