/*
 * Reads, checks and writes the PBMAC1 MAC of a PKCS#12 container. Decode turns an algorithm
 * identifier into plain parameters, and ComputeMac turns those and a password into MAC bytes.
 * Verify compares these bytes with the stored ones; Set stores them, after it has had OpenSSL
 * create a MacData and has swapped in its own identifier. Because Set decodes what it has just
 * written, both directions compute from parameters read the same way. The calls share no state but
 * OpenSSL's error queue, where failures leave their reasons; Describe removes those it causes.
 */
#include "Utility/Security/Pkcs12Pbmac1.h"

#include "Utility/Security/OpenSslError.h"
#include "Utility/Security/OpenSslPointer.h"

#include <openssl/asn1.h>
#include <openssl/err.h>
#include <openssl/hmac.h>
#include <openssl/objects.h>
#include <openssl/pkcs7.h>
#include <openssl/rand.h>

#include <array>
#include <limits>
#include <memory>
#include <vector>

namespace Torvex { namespace Utility { namespace Security {

namespace {

using AlgorithmPointer = std::unique_ptr<X509_ALGOR, detail::OpenSslDeleter<X509_ALGOR_free>>;
using Pbkdf2Pointer = std::unique_ptr<PBKDF2PARAM, detail::OpenSslDeleter<PBKDF2PARAM_free>>;

// RFC 9579: a key shorter than 20 bytes is not to be trusted; none is longer than a digest.
constexpr long MinKeyLength = 20;
constexpr long MaxKeyLength = EVP_MAX_MD_SIZE;

// What is left between `cursor` and `end`, inside a buffer whose length fits a long.
long Remaining(const unsigned char* cursor, const unsigned char* end)
{
    return static_cast<long>(end - cursor);
}

// PBMAC1-params ::= SEQUENCE { keyDerivationFunc AlgorithmIdentifier,
//                              messageAuthScheme AlgorithmIdentifier }
struct Pbmac1Parameters
{
    AlgorithmPointer keyDerivation;
    AlgorithmPointer messageAuthentication;
};

// An ASN1_TYPE of type SEQUENCE keeps the whole encoding, tag and length included, so the walk
// starts at the outer header. On failure `decoded` may hold the first identifier without the
// second; it is meaningful only after true.
bool DecodeParameters(const ASN1_TYPE* parameter, Pbmac1Parameters& decoded)
{
    if (parameter == nullptr || parameter->type != V_ASN1_SEQUENCE || parameter->value.sequence == nullptr)
    {
        ERR_raise(ERR_LIB_PKCS12, PKCS12_R_DECODE_ERROR);
        return false;
    }
    const ASN1_STRING* sequence = parameter->value.sequence;
    const unsigned char* cursor = ASN1_STRING_get0_data(sequence);
    const long total = ASN1_STRING_length(sequence);
    const unsigned char* const end = cursor + total;
    long length = 0;
    int tag = 0;
    int objectClass = 0;
    // One definite-length SEQUENCE that fills the parameter, holding exactly two identifiers.
    const int header = ASN1_get_object(&cursor, &length, &tag, &objectClass, total);
    // ASN1_get_object sets bit 0x80 on error and otherwise answers 0x20 for a constructed definite
    // length and 0x21 for an indefinite one, so equality with V_ASN1_CONSTRUCTED lets the definite
    // form alone through. The cursor now stands behind the header: for 30 04 and four more bytes,
    // length and remainder are both 4, while a fifth byte makes the remainder 5 and is refused.
    if ((header & 0x80) != 0 || header != V_ASN1_CONSTRUCTED || tag != V_ASN1_SEQUENCE ||
        objectClass != V_ASN1_UNIVERSAL || length != Remaining(cursor, end))
    {
        ERR_raise(ERR_LIB_PKCS12, PKCS12_R_DECODE_ERROR);
        return false;
    }
    // d2i_X509_ALGOR moves the cursor behind what it read, so the second identifier starts where
    // the first ended, and a cursor short of `end` afterwards means there was something extra.
    decoded.keyDerivation.reset(d2i_X509_ALGOR(nullptr, &cursor, Remaining(cursor, end)));
    if (decoded.keyDerivation != nullptr)
    {
        decoded.messageAuthentication.reset(d2i_X509_ALGOR(nullptr, &cursor, Remaining(cursor, end)));
    }
    if (decoded.messageAuthentication == nullptr || cursor != end)
    {
        ERR_raise(ERR_LIB_PKCS12, PKCS12_R_DECODE_ERROR);
        return false;
    }
    return true;
}

// HMAC identifiers that OpenSSL 3.0's PRF table lacks (RFC 9579 names SHA-3 ones too).
struct HmacName
{
    int hmac;
    int digest;
};

constexpr HmacName extraHmacNames[] = {
    {NID_hmac_sha3_224, NID_sha3_224}, {NID_hmac_sha3_256, NID_sha3_256},
    {NID_hmac_sha3_384, NID_sha3_384}, {NID_hmac_sha3_512, NID_sha3_512}};

// The digest of an HMAC algorithm identifier (hmacWithSHA256 -> SHA256); NID_undef for none.
int HmacDigest(const ASN1_OBJECT* hmac)
{
    const int nid = OBJ_obj2nid(hmac);
    int digest = NID_undef;
    if (EVP_PBE_find(EVP_PBE_TYPE_PRF, nid, nullptr, &digest, nullptr))
    {
        return digest;
    }
    for (const HmacName& name : extraHmacNames)
    {
        if (name.hmac == nid)
        {
            return name.digest;
        }
    }
    return NID_undef;
}

bool KnownHmac(const ASN1_OBJECT* hmac, int& digest)
{
    // Written on failure too, so the caller's field then holds NID_undef and not an older value.
    digest = HmacDigest(hmac);
    if (digest != NID_undef)
    {
        return true;
    }
    std::array<char, 96> name{};
    OBJ_obj2txt(name.data(), static_cast<int>(name.size()), hmac, 0);
    ERR_raise_data(ERR_LIB_EVP, EVP_R_UNSUPPORTED_PRF, "algorithm: %s", name.data());
    return false;
}

std::string Name(int nid)
{
    const char* name = OBJ_nid2sn(nid);
    return name != nullptr ? name : "unknown digest";
}

std::string Name(const ASN1_OBJECT* object)
{
    const int nid = OBJ_obj2nid(object);
    if (nid != NID_undef)
    {
        return OBJ_nid2sn(nid);
    }
    std::array<char, 96> text{};
    OBJ_obj2txt(text.data(), static_cast<int>(text.size()), object, 1);
    return text.data();
}

// DER of an algorithm identifier, appended to `out`.
bool AppendAlgorithm(const X509_ALGOR* algorithm, std::vector<unsigned char>& out)
{
    const int length = i2d_X509_ALGOR(algorithm, nullptr);
    if (length <= 0)
    {
        return false;
    }
    // The first i2d call only measured. The write pointer is taken after the resize, which may
    // move the buffer, and a separate cursor is used because i2d advances it.
    const std::size_t start = out.size();
    out.resize(start + static_cast<std::size_t>(length));
    unsigned char* cursor = out.data() + start;
    return i2d_X509_ALGOR(algorithm, &cursor) == length;
}

using StringPointer = std::unique_ptr<ASN1_STRING, detail::OpenSslDeleter<ASN1_STRING_free>>;

// The DER of PBMAC1-params for the given PBKDF2 and HMAC identifiers, as an identifier's parameter.
StringPointer EncodePbmac1(const X509_ALGOR* keyDerivation, const X509_ALGOR* messageAuthentication)
{
    // Both identifiers are encoded back to back first, since the SEQUENCE header needs their total
    // length. The limit of half of INT_MAX leaves room for that header, so the sizes below still
    // fit an int.
    std::vector<unsigned char> content;
    if (!AppendAlgorithm(keyDerivation, content) || !AppendAlgorithm(messageAuthentication, content) ||
        content.size() > static_cast<std::size_t>(std::numeric_limits<int>::max() / 2))
    {
        return nullptr;
    }
    const int contentLength = static_cast<int>(content.size());
    // Room for header and content: 100 content bytes need 102 (30 64 ...), 200 need 203 (30 81 C8
    // ...). ASN1_put_object writes the header and leaves the cursor where the content belongs.
    std::vector<unsigned char> der(static_cast<std::size_t>(ASN1_object_size(1, contentLength, V_ASN1_SEQUENCE)));
    unsigned char* cursor = der.data();
    ASN1_put_object(&cursor, 1, contentLength, V_ASN1_SEQUENCE, V_ASN1_UNIVERSAL);
    std::copy(content.begin(), content.end(), cursor);
    StringPointer sequence(ASN1_STRING_new());
    if (sequence == nullptr || !ASN1_STRING_set(sequence.get(), der.data(), static_cast<int>(der.size())))
    {
        return nullptr;
    }
    return sequence;
}

// The bytes the MAC covers: the content of the authenticated safe, a PKCS#7 data. OpenSSL 3.0
// keeps the structure private, so it is read from the container's own encoding, which carries
// those bytes unchanged.
bool AuthenticatedSafeContent(const PKCS12* container, std::vector<unsigned char>& content)
{
    unsigned char* encoded = nullptr;
    const int total = i2d_PKCS12(container, &encoded);
    if (total <= 0)
    {
        return false;
    }
    const detail::OpenSslMemoryPointer owned(encoded);
    const unsigned char* cursor = encoded;
    const unsigned char* const end = encoded + total;
    long length = 0;
    int tag = 0;
    int objectClass = 0;
    // PFX ::= SEQUENCE { version INTEGER, authSafe ContentInfo, macData MacData OPTIONAL }
    if (ASN1_get_object(&cursor, &length, &tag, &objectClass, Remaining(cursor, end)) != V_ASN1_CONSTRUCTED ||
        tag != V_ASN1_SEQUENCE || ASN1_get_object(&cursor, &length, &tag, &objectClass, Remaining(cursor, end)) != 0 ||
        tag != V_ASN1_INTEGER || length > Remaining(cursor, end))
    {
        return false;
    }
    // Steps over the version's value, for 02 01 03 the single byte 03, so that the cursor is at
    // the ContentInfo. d2i_PKCS7 stops at the end of that element and leaves a following MacData
    // unread.
    cursor += length;
    const std::unique_ptr<PKCS7, detail::OpenSslDeleter<PKCS7_free>> authenticatedSafe(
        d2i_PKCS7(nullptr, &cursor, Remaining(cursor, end)));
    // The content union may be read as d.data only once the type is known to be data; a signed
    // safe, for instance, is refused here.
    if (authenticatedSafe == nullptr || !PKCS7_type_is_data(authenticatedSafe.get()) ||
        authenticatedSafe->d.data == nullptr)
    {
        return false;
    }
    const ASN1_OCTET_STRING* data = authenticatedSafe->d.data;
    content.assign(ASN1_STRING_get0_data(data), ASN1_STRING_get0_data(data) + ASN1_STRING_length(data));
    return true;
}

// HMAC-<digest> over the authenticated safe's content with a key from PBKDF2.
bool ComputeMac(const PKCS12* container, const char* password, int passwordLength, const Pkcs12Pbmac1::Parameters& parameters,
                std::array<unsigned char, EVP_MAX_MD_SIZE>& mac, unsigned int& macLength)
{
    std::vector<unsigned char> content;
    if (!AuthenticatedSafeContent(container, content))
    {
        ERR_raise(ERR_LIB_PKCS12, PKCS12_R_CONTENT_TYPE_NOT_DATA);
        return false;
    }
    const EVP_MD* prf = EVP_get_digestbynid(parameters.prfDigest);
    const EVP_MD* hmacDigest = EVP_get_digestbynid(parameters.hmacDigest);
    if (prf == nullptr || hmacDigest == nullptr)
    {
        ERR_raise(ERR_LIB_PKCS12, PKCS12_R_UNKNOWN_DIGEST_ALGORITHM);
        return false;
    }
    // Both values are narrowed to int further down; without the upper bound, 2^32 + 1 iterations
    // in a 64-bit long would become 1. The lower bound also stops a count of zero.
    if (parameters.iterations < 1 || parameters.iterations > std::numeric_limits<int>::max() ||
        parameters.salt.size() > static_cast<std::size_t>(std::numeric_limits<int>::max()))
    {
        ERR_raise(ERR_LIB_PKCS12, PKCS12_R_KEY_GEN_ERROR);
        return false;
    }
    std::array<unsigned char, EVP_MAX_MD_SIZE> key{};
    // Not checked here: it must lie between 1 and the size of `key`. Verify enforces 20..64 before
    // calling, and Set writes the digest's size, 32 for SHA-256.
    const int keyLength = static_cast<int>(parameters.keyLength);
    const bool derived = PKCS5_PBKDF2_HMAC(password, passwordLength,
                                           reinterpret_cast<const unsigned char*>(parameters.salt.data()),
                                           static_cast<int>(parameters.salt.size()),
                                           static_cast<int>(parameters.iterations), prf, keyLength, key.data()) == 1;
    // HMAC runs only when the derivation succeeded, so the zeroed buffer does not serve as a key.
    // The derived key is wiped right after, before the result is looked at, so success and failure
    // both pass through the wipe.
    const bool computed =
        derived && HMAC(hmacDigest, key.data(), keyLength, content.data(), content.size(), mac.data(), &macLength) != nullptr;
    OPENSSL_cleanse(key.data(), key.size());
    if (!computed)
    {
        ERR_raise(ERR_LIB_PKCS12, PKCS12_R_MAC_GENERATION_ERROR);
    }
    return computed;
}

} // namespace

bool Pkcs12Pbmac1::IsPbmac1(const PKCS12* container)
{
    const X509_ALGOR* algorithm = nullptr;
    PKCS12_get0_mac(nullptr, &algorithm, nullptr, nullptr, container);
    if (algorithm == nullptr)
    {
        // No MAC at all.
        return false;
    }
    const ASN1_OBJECT* object = nullptr;
    X509_ALGOR_get0(&object, nullptr, nullptr, algorithm);
    return object != nullptr && OBJ_obj2nid(object) == NID_pbmac1;
}

// Fills `parameters` step by step, so after false some fields may already be set; callers use it
// only after true. Ranges are not judged here: Verify checks the key length and ComputeMac the
// iteration count, which lets Describe name an algorithm that Verify would refuse.
bool Pkcs12Pbmac1::Decode(const X509_ALGOR* algorithm, Parameters& parameters)
{
    Pbmac1Parameters decoded;
    if (algorithm == nullptr || !DecodeParameters(algorithm->parameter, decoded))
    {
        return false;
    }
    if (OBJ_obj2nid(decoded.keyDerivation->algorithm) != NID_id_pbkdf2)
    {
        std::array<char, 96> name{};
        OBJ_obj2txt(name.data(), static_cast<int>(name.size()), decoded.keyDerivation->algorithm, 0);
        ERR_raise_data(ERR_LIB_EVP, EVP_R_UNSUPPORTED_KEY_DERIVATION_FUNCTION, "algorithm: %s", name.data());
        return false;
    }
    if (!KnownHmac(decoded.messageAuthentication->algorithm, parameters.hmacDigest))
    {
        return false;
    }
    const ASN1_TYPE* kdfParameter = decoded.keyDerivation->parameter;
    const Pbkdf2Pointer pbkdf2(static_cast<PBKDF2PARAM*>(ASN1_TYPE_unpack_sequence(ASN1_ITEM_rptr(PBKDF2PARAM), kdfParameter)));
    if (pbkdf2 == nullptr || pbkdf2->iter == nullptr)
    {
        ERR_raise(ERR_LIB_PKCS12, PKCS12_R_DECODE_ERROR);
        return false;
    }
    if (pbkdf2->prf == nullptr)
    {
        // The digest is stored, not the HMAC identifier, because ComputeMac looks it up with
        // EVP_get_digestbynid. DER omits a value equal to its default, so SHA-1 normally arrives
        // this way.
        parameters.prfDigest = NID_sha1;
    }
    else if (!KnownHmac(pbkdf2->prf->algorithm, parameters.prfDigest))
    {
        return false;
    }
    if (pbkdf2->salt == nullptr || pbkdf2->salt->type != V_ASN1_OCTET_STRING)
    {
        ERR_raise_data(ERR_LIB_PKCS12, PKCS12_R_PARSE_ERROR, "PBKDF2 salt is not an OCTET STRING");
        return false;
    }
    const ASN1_OCTET_STRING* salt = pbkdf2->salt->value.octet_string;
    parameters.salt.assign(reinterpret_cast<const char*>(ASN1_STRING_get0_data(salt)),
                           static_cast<std::size_t>(ASN1_STRING_length(salt)));
    // A count that does not fit a long (or is negative) is no count: -1 is refused below.
    parameters.iterations = ASN1_INTEGER_get(pbkdf2->iter);
    // An absent length becomes 0, below MinKeyLength, so Verify refuses it although Decode
    // succeeds.
    parameters.keyLength = pbkdf2->keylength != nullptr ? ASN1_INTEGER_get(pbkdf2->keylength) : 0;
    return true;
}

bool Pkcs12Pbmac1::Verify(PKCS12* container, const char* password, int length)
{
    const ASN1_OCTET_STRING* expected = nullptr;
    const X509_ALGOR* algorithm = nullptr;
    PKCS12_get0_mac(&expected, &algorithm, nullptr, nullptr, container);
    Parameters parameters;
    if (expected == nullptr || !IsPbmac1(container) || !Decode(algorithm, parameters))
    {
        ERR_raise(ERR_LIB_PKCS12, PKCS12_R_MAC_VERIFY_FAILURE);
        return false;
    }
    // Must come before ComputeMac: lengths of 16 and 65 stop here, 32 goes on.
    if (parameters.keyLength < MinKeyLength || parameters.keyLength > MaxKeyLength)
    {
        ERR_raise_data(ERR_LIB_PKCS12, PKCS12_R_PARSE_ERROR, "PBMAC1 key length %ld is not in 20..64",
                       parameters.keyLength);
        return false;
    }
    std::array<unsigned char, EVP_MAX_MD_SIZE> mac{};
    unsigned int macLength = 0;
    if (!ComputeMac(container, password, length, parameters, mac, macLength))
    {
        return false;
    }
    // The lengths are compared first, because CRYPTO_memcmp reads macLength bytes from both sides:
    // a stored value of 20 bytes against a computed 32 fails without being read.
    const bool matches = static_cast<int>(macLength) == ASN1_STRING_length(expected) &&
                         CRYPTO_memcmp(mac.data(), ASN1_STRING_get0_data(expected), macLength) == 0;
    if (!matches)
    {
        ERR_raise(ERR_LIB_PKCS12, PKCS12_R_MAC_VERIFY_FAILURE);
    }
    return matches;
}

// The container is untouched until PKCS12_setup_mac, which replaces its MacData; a throw after
// that leaves the new, unfinished MacData in place. The identifier lookup, the salt and the
// encoded parameters therefore come first, where a failure costs the container nothing.
void Pkcs12Pbmac1::Set(PKCS12* container, const char* password, int length, int iterations, int saltLength,
                       const EVP_MD* digest)
{
    const int digestNid = EVP_MD_get_type(digest);
    int hmacNid = NID_undef;
    // The HMAC identifier whose digest is `digest` (hmacWithSHA256 for SHA256, ...).
    for (const int candidate : {NID_hmacWithSHA1, NID_hmacWithSHA224, NID_hmacWithSHA256, NID_hmacWithSHA384,
                                NID_hmacWithSHA512, NID_hmacWithSHA512_224, NID_hmacWithSHA512_256,
                                NID_hmac_sha3_224, NID_hmac_sha3_256, NID_hmac_sha3_384, NID_hmac_sha3_512,
                                NID_hmacWithMD5})
    {
        // Searching through HmacDigest uses the same mapping as reading does. For SHA-256 the
        // first two candidates give SHA-1 and SHA-224, the third matches and ends the loop; a
        // digest without a candidate leaves NID_undef and is refused below.
        if (HmacDigest(OBJ_nid2obj(candidate)) == digestNid)
        {
            hmacNid = candidate;
            break;
        }
    }
    const int keyLength = EVP_MD_get_size(digest);
    if (hmacNid == NID_undef || keyLength <= 0 || saltLength < 0 || iterations < 1)
    {
        ERR_raise(ERR_LIB_PKCS12, PKCS12_R_MAC_SETUP_ERROR);
        ThrowOpenSslError(TORVEX_THROW_LOCATION);
    }
    std::vector<unsigned char> salt(static_cast<std::size_t>(saltLength));
    if (saltLength > 0 && RAND_bytes(salt.data(), saltLength) != 1)
    {
        ThrowOpenSslError(TORVEX_THROW_LOCATION);
    }
    // PKCS5_pbkdf2_set draws a salt of its own for length 0: an empty salt is set afterwards.
    AlgorithmPointer keyDerivation(PKCS5_pbkdf2_set(iterations, salt.data(), saltLength, hmacNid, keyLength));
    AlgorithmPointer messageAuthentication(X509_ALGOR_new());
    if (keyDerivation == nullptr || messageAuthentication == nullptr ||
        !X509_ALGOR_set0(messageAuthentication.get(), OBJ_nid2obj(hmacNid), V_ASN1_NULL, nullptr))
    {
        ThrowOpenSslError(TORVEX_THROW_LOCATION);
    }
    if (saltLength == 0)
    {
        Pbkdf2Pointer pbkdf2(static_cast<PBKDF2PARAM*>(
            ASN1_TYPE_unpack_sequence(ASN1_ITEM_rptr(PBKDF2PARAM), keyDerivation->parameter)));
        // Starts as NULL so that ASN1_TYPE_pack_sequence allocates a fresh value. The old
        // parameter is freed only once packing has succeeded, so a throw finds keyDerivation
        // intact; afterwards keyDerivation owns `packed`.
        ASN1_TYPE* packed = nullptr;
        if (pbkdf2 == nullptr || pbkdf2->salt->type != V_ASN1_OCTET_STRING ||
            !ASN1_OCTET_STRING_set(pbkdf2->salt->value.octet_string, nullptr, 0) ||
            ASN1_TYPE_pack_sequence(ASN1_ITEM_rptr(PBKDF2PARAM), pbkdf2.get(), &packed) == nullptr)
        {
            ThrowOpenSslError(TORVEX_THROW_LOCATION);
        }
        ASN1_TYPE_free(keyDerivation->parameter);
        keyDerivation->parameter = packed;
    }
    StringPointer pbmac1 = EncodePbmac1(keyDerivation.get(), messageAuthentication.get());
    // The MacData's own salt and count are not used by PBMAC1; they repeat PBKDF2's, as other
    // writers do. PKCS12_setup_mac wants a digest: the identifier is replaced right after.
    if (pbmac1 == nullptr ||
        PKCS12_setup_mac(container, iterations, saltLength > 0 ? salt.data() : nullptr, saltLength, digest) != 1)
    {
        ThrowOpenSslError(TORVEX_THROW_LOCATION);
    }
    // Fetched after PKCS12_setup_mac, since that call creates the MacData these pointers lead
    // into.
    const ASN1_OCTET_STRING* constMacValue = nullptr;
    const X509_ALGOR* constMacAlgorithm = nullptr;
    PKCS12_get0_mac(&constMacValue, &constMacAlgorithm, nullptr, nullptr, container);
    // Both belong to the container, which is ours to change.
    auto* macAlgorithm = const_cast<X509_ALGOR*>(constMacAlgorithm);
    auto* macValue = const_cast<ASN1_OCTET_STRING*>(constMacValue);
    if (macAlgorithm == nullptr || macValue == nullptr ||
        !X509_ALGOR_set0(macAlgorithm, OBJ_nid2obj(NID_pbmac1), V_ASN1_SEQUENCE, pbmac1.get()))
    {
        ThrowOpenSslError(TORVEX_THROW_LOCATION);
    }
    // X509_ALGOR_set0 took ownership on success, so the pointer gives it up here; releasing it
    // earlier would leak it when the call fails.
    pbmac1.release();

    Parameters parameters;
    std::array<unsigned char, EVP_MAX_MD_SIZE> mac{};
    unsigned int macLength = 0;
    // ComputeMac encodes the container with its half-finished MacData, which does not affect the
    // result: only the authenticated safe's content enters the HMAC. ASN1_OCTET_STRING_set then
    // copies the MAC over the value PKCS12_setup_mac stored.
    if (!Decode(macAlgorithm, parameters) ||
        !ComputeMac(container, password, length, parameters, mac, macLength) ||
        !ASN1_OCTET_STRING_set(macValue, mac.data(), static_cast<int>(macLength)))
    {
        ThrowOpenSslError(TORVEX_THROW_LOCATION);
    }
}

std::string Pkcs12Pbmac1::Describe(const X509_ALGOR* algorithm)
{
    // The mark lets ERR_pop_to_mark drop the errors of failed decodes while those queued earlier
    // stay.
    ERR_set_mark();
    Pbmac1Parameters decoded;
    Parameters parameters;
    std::string text = "PBMAC1 (malformed parameters)";
    // Three levels of detail. With SHA-256 in both places Decode succeeds and the text is "PBMAC1
    // (HMAC with SHA256, PBKDF2 with SHA256)". When Decode refuses, for instance for scrypt, but
    // both identifiers can be read, their names are listed, as in "PBMAC1 (hmacWithSHA256,
    // id-scrypt)". Otherwise the text set above stays.
    if (Decode(algorithm, parameters))
    {
        text = "PBMAC1 (HMAC with " + Name(parameters.hmacDigest) + ", PBKDF2 with " + Name(parameters.prfDigest) + ")";
    }
    else if (algorithm != nullptr && DecodeParameters(algorithm->parameter, decoded))
    {
        text = "PBMAC1 (" + Name(decoded.messageAuthentication->algorithm) + ", " +
               Name(decoded.keyDerivation->algorithm) + ")";
    }
    ERR_pop_to_mark();
    return text;
}

}}} // namespace Torvex::Utility::Security
