/*
 * Decodes the algorithm identifiers that protect a container's bags and its MAC into one flat
 * description, and derives from it a readable name and an estimate of the work. Decode tries the
 * table of PBE schemes first and then PBES2 and PBMAC1, with helpers that fill in the derivation,
 * salt, count and key length. DecodeMac adds the classic MAC, whose salt and count lie outside the
 * algorithm identifier, and ForWriting builds a description from an identifier alone. Bad
 * parameters do not throw: they show in the kind, the count or countText. Work and Describe then
 * branch on the kind.
 */
#include "Pkcs12/ProtectionAlgorithm.h"

#include "Pkcs12/HmacDigestTable.h"
#include "Pkcs12/ObjectName.h"
#include "Pkcs12/Pbmac1Parameters.h"
#include "Crypto/OpenSslPointer.h"

#include <openssl/asn1t.h>
#include <openssl/err.h>
#include <openssl/evp.h>

#include <array>
#include <cstdint>
#include <limits>

namespace Torvex { namespace Pkcs12 {

namespace {

using Crypto::detail::OpenSslPbeParametersPointer;
using Crypto::detail::OpenSslPbes2ParametersPointer;
using Crypto::detail::OpenSslPbkdf2ParametersPointer;
using Crypto::detail::OpenSslPointer;
using ScryptParametersPointer = OpenSslPointer<SCRYPT_PARAMS, SCRYPT_PARAMS_free>;

// The largest count accepted without a remark, 2147483647.
constexpr std::int64_t MaxCount = std::numeric_limits<std::int32_t>::max();

// The parameters as the structure `item` declares, or nothing; the queue is left as it was.
template <class Pointer>
Pointer Unpack(const ASN1_ITEM* item, const ASN1_TYPE* parameter)
{
    ERR_set_mark();
    // Gives null as well when the parameter is absent or is no SEQUENCE, so callers need just one
    // test.
    Pointer unpacked(static_cast<typename Pointer::element_type*>(ASN1_TYPE_unpack_sequence(item, parameter)));
    ERR_pop_to_mark();
    return unpacked;
}

std::string NameOf(const ASN1_OBJECT* object)
{
    return ObjectName(object, "unknown algorithm");
}

std::string NameOf(int nid)
{
    const char* name = OBJ_nid2sn(nid);
    return name != nullptr ? name : "unknown algorithm";
}

// Falls back to NameOf for an object OpenSSL has no identifier for, as there is no long name to
// look up.
std::string LongNameOf(const ASN1_OBJECT* object)
{
    const int nid = OBJ_obj2nid(object);
    return nid != NID_undef ? OBJ_nid2ln(nid) : NameOf(object);
}

// Copies by length and not up to a zero byte, since a salt is binary. An absent value gives an
// empty string.
std::string Octets(const ASN1_OCTET_STRING* value)
{
    return value == nullptr ? std::string()
                            : std::string(reinterpret_cast<const char*>(ASN1_STRING_get0_data(value)),
                                          static_cast<std::size_t>(ASN1_STRING_length(value)));
}

// A declared count: 1 when absent, as OpenSSL reads it; one that is no count leaves its words in
// `countText`.
void ReadCount(const ASN1_INTEGER* value, ProtectionAlgorithm& algorithm)
{
    if (value == nullptr)
    {
        algorithm.iterations = 1;
        return;
    }
    std::int64_t count = 0;
    ERR_set_mark();
    const bool fits = ASN1_INTEGER_get_int64(&count, value) == 1;
    ERR_pop_to_mark();
    if (!fits)
    {
        // A count that does not fit is stored as 0, which makes Work return 0 instead of
        // calculating with a made-up number.
        algorithm.iterations = 0;
        algorithm.countText = "beyond 64 bits";
        return;
    }
    algorithm.iterations = count;
    // The number is kept even when out of range, and the text is set beside it: 2147483647 passes
    // without text, while 0 and 2147483648 give "0" and "2147483648".
    if (count < 1 || count > MaxCount)
    {
        algorithm.countText = std::to_string(count);
    }
}

// Returns 0 for a length that is absent, not positive, too large for a long or above 1024. Work
// takes 0 as "not given" and uses a default length.
int KeyLengthOf(const ASN1_INTEGER* value)
{
    long length = 0;
    return value != nullptr && (length = ASN1_INTEGER_get(value)) > 0 && length <= 1024 ? static_cast<int>(length)
                                                                                        : 0;
}

// Multiplies, but stops at the largest 64-bit value instead of wrapping round, which would make a
// huge cost look small. The test divides so that it cannot overflow itself: 2^63 times 2 exceeds
// the limit, since the maximum divided by 2 is 2^63 - 1. A zero `b` is excluded before the
// division.
std::uint64_t Saturated(std::uint64_t a, std::uint64_t b)
{
    return b != 0 && a > std::numeric_limits<std::uint64_t>::max() / b ? std::numeric_limits<std::uint64_t>::max()
                                                                       : a * b;
}

// A number that is absent, negative or beyond 64 bits becomes the maximum, so that a cost
// multiplied from it comes out high rather than low, unless another factor is 0.
std::uint64_t SmallNumber(const ASN1_INTEGER* value)
{
    std::uint64_t number = 0;
    ERR_set_mark();
    const bool fits = value != nullptr && ASN1_INTEGER_get_uint64(&number, value) == 1;
    ERR_pop_to_mark();
    return fits ? number : std::numeric_limits<std::uint64_t>::max();
}

// Blocks of `digestNid`'s size that `bytes` take; a digest OpenSSL does not know counts its
// smallest common size, SHA-1's, so that the bound is never too low.
std::uint64_t Blocks(int bytes, int digestNid)
{
    const EVP_MD* digest = EVP_get_digestbynid(digestNid);
    const int size = digest != nullptr && EVP_MD_get_size(digest) > 0 ? EVP_MD_get_size(digest) : 20;
    // Rounds up: 32 bytes from a 20-byte digest need (32 + 19) / 20 = 2 blocks. No bytes, as for a
    // cipher without an IV, need none.
    return bytes <= 0 ? 0 : static_cast<std::uint64_t>((bytes + size - 1) / size);
}

// What one round with `digestNid` costs, in rounds of SHA-256 (measured with PKCS5_PBKDF2_HMAC):
// MD5, SHA-1 and SHA-2 with 32-bit words cost about the same, SHA-2 with 64-bit words about twice
// that, SHA-3 about four times; a digest OpenSSL does not know counts as the dearest.
std::uint64_t RoundCost(int digestNid)
{
    switch (digestNid)
    {
    case NID_md5:
    case NID_sha1:
    case NID_sha224:
    case NID_sha256:
        return 1;
    case NID_sha384:
    case NID_sha512:
    case NID_sha512_224:
    case NID_sha512_256:
        return 2;
    default:
        return 4;
    }
}

// An unknown cipher counts as having a 32-byte key, so its derivation still has a cost in Work.
int CipherKeyLength(int cipherNid)
{
    const EVP_CIPHER* cipher = EVP_get_cipherbynid(cipherNid);
    return cipher != nullptr ? EVP_CIPHER_get_key_length(cipher) : 32;
}

// The same for the IV, with 16 bytes for an unknown cipher.
int CipherIvLength(int cipherNid)
{
    const EVP_CIPHER* cipher = EVP_get_cipherbynid(cipherNid);
    return cipher != nullptr ? EVP_CIPHER_get_iv_length(cipher) : 16;
}

// PBKDF2's parameters, shared by PBES2 and PBMAC1: false when they do not decode or give the salt
// in another form than an OCTET STRING.
bool ReadPbkdf2(const ASN1_TYPE* parameter, ProtectionAlgorithm& algorithm)
{
    const auto pbkdf2 = Unpack<OpenSslPbkdf2ParametersPointer>(ASN1_ITEM_rptr(PBKDF2PARAM), parameter);
    // The salt is a choice type, and its value may be read as an OCTET STRING only after this
    // test. Nothing has been written to `algorithm` when it fails.
    if (pbkdf2 == nullptr || pbkdf2->salt == nullptr || pbkdf2->salt->type != V_ASN1_OCTET_STRING)
    {
        return false;
    }
    algorithm.derivation = KeyDerivation::Pbkdf2;
    algorithm.salt = Octets(pbkdf2->salt->value.octet_string);
    ReadCount(pbkdf2->iter, algorithm);
    algorithm.keyLength = KeyLengthOf(pbkdf2->keylength);
    // The PRF is optional in PBKDF2's parameters, and when it is left out the standard's default,
    // HMAC with SHA-1, applies.
    algorithm.prf = pbkdf2->prf != nullptr ? OBJ_obj2nid(pbkdf2->prf->algorithm) : NID_hmacWithSHA1;
    algorithm.prfName = pbkdf2->prf != nullptr ? LongNameOf(pbkdf2->prf->algorithm) : OBJ_nid2ln(NID_hmacWithSHA1);
    algorithm.prfDigest = HmacDigestTable::DigestOf(algorithm.prf);
    return true;
}

// Fills in the cipher and the key derivation of PBES2. Parameters that do not decode change the
// kind to Malformed. A derivation other than PBKDF2 and scrypt keeps the kind and leaves just its
// identifier and name, which Describe can still print.
void ReadPbes2(const ASN1_TYPE* parameter, ProtectionAlgorithm& algorithm)
{
    const auto pbes2 = Unpack<OpenSslPbes2ParametersPointer>(ASN1_ITEM_rptr(PBE2PARAM), parameter);
    if (pbes2 == nullptr || pbes2->keyfunc == nullptr || pbes2->encryption == nullptr)
    {
        algorithm.kind = ProtectionAlgorithm::Kind::Malformed;
        return;
    }
    algorithm.cipher = OBJ_obj2nid(pbes2->encryption->algorithm);
    algorithm.cipherName = NameOf(pbes2->encryption->algorithm);
    algorithm.keyDerivationNid = OBJ_obj2nid(pbes2->keyfunc->algorithm);
    algorithm.keyDerivationName = NameOf(pbes2->keyfunc->algorithm);
    if (algorithm.keyDerivationNid == NID_id_pbkdf2)
    {
        if (!ReadPbkdf2(pbes2->keyfunc->parameter, algorithm))
        {
            algorithm.kind = ProtectionAlgorithm::Kind::Malformed;
        }
        return;
    }
    if (algorithm.keyDerivationNid == NID_id_scrypt)
    {
        const auto scrypt = Unpack<ScryptParametersPointer>(ASN1_ITEM_rptr(SCRYPT_PARAMS), pbes2->keyfunc->parameter);
        if (scrypt == nullptr)
        {
            algorithm.kind = ProtectionAlgorithm::Kind::Malformed;
            return;
        }
        algorithm.derivation = KeyDerivation::Scrypt;
        algorithm.salt = Octets(scrypt->salt);
        algorithm.keyLength = KeyLengthOf(scrypt->keyLength);
        // The product of scrypt's three parameters: 16384, 8 and 1 give 131072. They come from the
        // file, so each multiplication saturates.
        algorithm.scryptCost = Saturated(Saturated(SmallNumber(scrypt->costParameter), SmallNumber(scrypt->blockSize)),
                                         SmallNumber(scrypt->parallelizationParameter));
    }
}

// Here cipherName holds the name of the MAC scheme and `digest` the hash beneath it. A derivation
// other than PBKDF2 keeps the kind Pbmac1 but has no parameters read.
void ReadPbmac1(const ASN1_TYPE* parameter, ProtectionAlgorithm& algorithm)
{
    const auto pbmac1 = Unpack<Pbmac1ParametersPointer>(ASN1_ITEM_rptr(PBMAC1PARAM), parameter);
    if (pbmac1 == nullptr)
    {
        algorithm.kind = ProtectionAlgorithm::Kind::Malformed;
        return;
    }
    algorithm.keyDerivationNid = OBJ_obj2nid(pbmac1->keyDerivationFunc->algorithm);
    algorithm.keyDerivationName = NameOf(pbmac1->keyDerivationFunc->algorithm);
    // The MAC's HMAC: its identifier's name stays when the table has no digest for it.
    algorithm.cipherName = NameOf(pbmac1->messageAuthScheme->algorithm);
    algorithm.digest = HmacDigestTable::DigestOf(OBJ_obj2nid(pbmac1->messageAuthScheme->algorithm));
    if (algorithm.keyDerivationNid == NID_id_pbkdf2 && !ReadPbkdf2(pbmac1->keyDerivationFunc->parameter, algorithm))
    {
        algorithm.kind = ProtectionAlgorithm::Kind::Malformed;
    }
}

} // namespace

// Accepts a null algorithm and reports it as Malformed. The caller keeps ownership of `algorithm`:
// names and salt are copied into the result.
ProtectionAlgorithm ProtectionAlgorithm::Decode(const X509_ALGOR* algorithm)
{
    ProtectionAlgorithm decoded;
    if (algorithm == nullptr || algorithm->algorithm == nullptr)
    {
        decoded.kind = Kind::Malformed;
        decoded.identifierName = "unknown algorithm";
        return decoded;
    }
    decoded.identifier = OBJ_obj2nid(algorithm->algorithm);
    decoded.identifierName = NameOf(algorithm->algorithm);
    // A scheme in the table fixes derivation, digest and cipher by its identifier, so only the
    // salt and count have to be read from the parameters.
    if ((decoded.scheme = PbeSchemeTable::Find(decoded.identifier)) != nullptr)
    {
        decoded.kind = Kind::PbeScheme;
        decoded.derivation = decoded.scheme->derivation;
        decoded.digest = decoded.scheme->digest;
        decoded.cipher = decoded.scheme->cipher;
        decoded.cipherName = NameOf(decoded.cipher);
        // Parameters that do not decode derive nothing: the decryption fails on them.
        const auto parameters = Unpack<OpenSslPbeParametersPointer>(ASN1_ITEM_rptr(PBEPARAM), algorithm->parameter);
        if (parameters != nullptr)
        {
            decoded.salt = Octets(parameters->salt);
            ReadCount(parameters->iter, decoded);
        }
        else
        {
            // The kind stays PbeScheme, and a count of 0 makes Work return 0.
            decoded.iterations = 0;
        }
        return decoded;
    }
    switch (decoded.identifier)
    {
    case NID_pbes2:
        decoded.kind = Kind::Pbes2;
        ReadPbes2(algorithm->parameter, decoded);
        break;
    case NID_pbmac1:
        decoded.kind = Kind::Pbmac1;
        ReadPbmac1(algorithm->parameter, decoded);
        break;
    default:
        decoded.kind = Kind::Unknown;
        decoded.identifierName = LongNameOf(algorithm->algorithm);
        break;
    }
    return decoded;
}

// Describes what writing with `nid` would use, without a file to decode. `nid` may be a PBE scheme
// or a bare cipher; 0 and -1 give a description left at its defaults.
ProtectionAlgorithm ProtectionAlgorithm::ForWriting(int nid)
{
    ProtectionAlgorithm algorithm;
    if (nid == 0 || nid == -1)
    {
        return algorithm;
    }
    algorithm.identifier = nid;
    algorithm.identifierName = NameOf(nid);
    algorithm.iterations = 2048;
    algorithm.salt.assign(8, '\0');
    if ((algorithm.scheme = PbeSchemeTable::Find(nid)) != nullptr)
    {
        algorithm.kind = Kind::PbeScheme;
        algorithm.derivation = algorithm.scheme->derivation;
        algorithm.digest = algorithm.scheme->digest;
        algorithm.cipher = algorithm.scheme->cipher;
        algorithm.cipherName = NameOf(algorithm.cipher);
        return algorithm;
    }
    // An identifier that is not in the table is taken as a cipher under PBES2: for
    // NID_aes_256_cbc, `identifier` becomes NID_pbes2 and `cipher` takes NID_aes_256_cbc. The
    // caller has to pass a real cipher, as this is not checked.
    algorithm.kind = Kind::Pbes2;
    algorithm.identifier = NID_pbes2;
    algorithm.cipher = nid;
    algorithm.cipherName = NameOf(nid);
    algorithm.derivation = KeyDerivation::Pbkdf2;
    algorithm.keyDerivationNid = NID_id_pbkdf2;
    algorithm.keyDerivationName = NameOf(NID_id_pbkdf2);
    algorithm.prf = NID_hmacWithSHA256;
    algorithm.prfName = OBJ_nid2ln(NID_hmacWithSHA256);
    algorithm.prfDigest = NID_sha256;
    return algorithm;
}

ProtectionAlgorithm ProtectionAlgorithm::DecodeMac(const PKCS12* container)
{
    const ASN1_OCTET_STRING* salt = nullptr;
    const X509_ALGOR* algorithm = nullptr;
    const ASN1_INTEGER* iterations = nullptr;
    // These pointers belong to the container and must not be freed. They are all NULL when it has
    // no MacData, which the test below reports as NoMac.
    PKCS12_get0_mac(nullptr, &algorithm, &salt, &iterations, container);
    ProtectionAlgorithm decoded;
    if (algorithm == nullptr || algorithm->algorithm == nullptr)
    {
        decoded.kind = Kind::NoMac;
        decoded.identifierName = "none";
        return decoded;
    }
    if (OBJ_obj2nid(algorithm->algorithm) == NID_pbmac1)
    {
        // The MacData's own salt and count play no part in PBMAC1.
        return Decode(algorithm);
    }
    decoded.kind = Kind::ClassicMac;
    decoded.derivation = KeyDerivation::Pkcs12Kdf;
    decoded.identifier = OBJ_obj2nid(algorithm->algorithm);
    decoded.identifierName = NameOf(algorithm->algorithm);
    // A classic MAC's identifier names the digest itself, so no lookup from HMAC to digest is
    // needed.
    decoded.digest = decoded.identifier;
    decoded.salt = Octets(salt);
    ReadCount(iterations, decoded);
    return decoded;
}

// Estimates the cost of one key derivation in rounds of SHA-256, as count times round cost times
// blocks. It runs no derivation, so a caller can weigh a file's demands beforehand. A count that
// cannot be used gives 0, and products saturate.
std::uint64_t ProtectionAlgorithm::Work() const
{
    if (!CountUsable() || iterations < 1)
    {
        return 0;
    }
    const auto count = static_cast<std::uint64_t>(iterations);
    switch (kind)
    {
    case Kind::ClassicMac:
        // The MAC's key is as long as its digest's output: one block.
        return Saturated(count, RoundCost(digest));
    case Kind::PbeScheme:
        // PBKDF1 takes key and IV from a single digest output, so the rounds are run once.
        if (derivation == KeyDerivation::Pbkdf1)
        {
            return Saturated(count, RoundCost(digest));
        }
        // The key and the IV are derived one after the other.
        return Saturated(Saturated(count, RoundCost(digest)),
                         Blocks(CipherKeyLength(cipher), digest) + Blocks(CipherIvLength(cipher), digest));
    case Kind::Pbes2:
        if (derivation == KeyDerivation::Scrypt)
        {
            return scryptCost;
        }
        // Only the key is derived here, as the IV is stored in the cipher's parameters. For a
        // 32-byte key and 100000 rounds, SHA-256 needs one block and costs 100000, while SHA-1
        // needs two and costs 200000.
        return derivation == KeyDerivation::Pbkdf2
                   ? Saturated(Saturated(count, RoundCost(prfDigest)),
                               Blocks(keyLength > 0 ? keyLength : CipherKeyLength(cipher), prfDigest))
                   : 0;
    case Kind::Pbmac1:
    {
        const EVP_MD* hmacDigest = EVP_get_digestbynid(digest);
        // Without a declared key length the HMAC digest's output size is assumed, and 64 bytes if
        // that digest is unknown too.
        const int length = keyLength > 0 ? keyLength : hmacDigest != nullptr ? EVP_MD_get_size(hmacDigest) : 64;
        return derivation == KeyDerivation::Pbkdf2
                   ? Saturated(Saturated(count, RoundCost(prfDigest)), Blocks(length, prfDigest))
                   : 0;
    }
    case Kind::NoMac:
    case Kind::Unknown:
    case Kind::Malformed:
        break;
    }
    return 0;
}

// For ForWriting(NID_aes_256_cbc) this gives "PBES2 (AES-256-CBC, PBKDF2 with hmacWithSHA256)".
std::string ProtectionAlgorithm::Describe() const
{
    switch (kind)
    {
    case Kind::NoMac:
        return "none";
    case Kind::ClassicMac:
        return identifierName;
    case Kind::PbeScheme:
        return OBJ_nid2ln(identifier);
    case Kind::Pbes2:
        if (derivation == KeyDerivation::Pbkdf2)
        {
            return "PBES2 (" + cipherName + ", " + keyDerivationName + " with " + prfName + ")";
        }
        return "PBES2 (" + cipherName + ", " + keyDerivationName + ")";
    case Kind::Pbmac1:
        // The digests are named only when both are known; otherwise the text falls back to the
        // names of the identifiers found, so an unfamiliar algorithm still shows up.
        if (derivation == KeyDerivation::Pbkdf2 && digest != NID_undef && prfDigest != NID_undef)
        {
            return "PBMAC1 (HMAC with " + NameOf(digest) + ", PBKDF2 with " + NameOf(prfDigest) + ")";
        }
        return "PBMAC1 (" + cipherName + ", " + keyDerivationName + ")";
    case Kind::Unknown:
        return identifierName;
    case Kind::Malformed:
        break;
    }
    return identifierName + " (malformed parameters)";
}

}} // namespace Torvex::Pkcs12
