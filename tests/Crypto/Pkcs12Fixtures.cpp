/*
 * Generates a test identity with OpenSSL and packs it into PKCS#12 containers whose protection,
 * part order and MAC follow a layout. BuildContainer puts keys and certificates into bags, bags
 * into parts and parts into a container, which then gets its MAC and is encoded. Encryption runs
 * first with working settings; identifiers and counts are rewritten afterwards, so a container can
 * declare something other than what was used. Other functions turn finished bytes into BER or PEM,
 * write the identity's PEM files, or make algorithm identifiers alone. Require turns failed
 * OpenSSL calls into exceptions.
 */
#include "Pkcs12Fixtures.h"

#include "Crypto/OpenSslManager.h"
#include "Crypto/OpenSslPointer.h"

#include <openssl/bio.h>
#include <openssl/bn.h>
#include <openssl/ec.h>
#include <openssl/pem.h>
#include <openssl/pkcs12.h>
#include <openssl/pkcs7.h>
#include <openssl/rsa.h>

#include <algorithm>
#include <iterator>
#include <memory>
#include <stdexcept>
#include <string>

using Torvex::Crypto::detail::OpenSslPointer;

namespace Pkcs12Fixtures {

namespace {


// Hands the pointer back unchanged, so a call can be wrapped in place. Ownership stays as the
// wrapped call defines it.
template <class T>
T* Require(T* value, const char* what)
{
    if (value == nullptr)
    {
        throw std::runtime_error(std::string("fixture: ") + what + " failed");
    }
    return value;
}

// OpenSSL reports failure as 0 or as a negative number depending on the call, so both throw.
// Positive lengths and counts pass as success.
void Require(int result, const char* what)
{
    if (result <= 0)
    {
        throw std::runtime_error(std::string("fixture: ") + what + " failed");
    }
}

// A null issuer makes the certificate name itself as issuer. The signing key must then be the
// subject's own key; otherwise it must be the key behind the issuer's certificate.
OpenSslX509Pointer MakeCertificate(EVP_PKEY* subjectKey, const char* commonName, long serial, EVP_PKEY* signingKey,
                                   X509* issuer)
{
    OpenSslX509Pointer certificate(Require(X509_new(), "X509_new"));
    // The version field counts from zero, so 2 means X.509 version 3.
    Require(X509_set_version(certificate.get(), 2), "X509_set_version");
    Require(ASN1_INTEGER_set(X509_get_serialNumber(certificate.get()), serial), "serial");
    Require(X509_gmtime_adj(X509_getm_notBefore(certificate.get()), 0), "notBefore");
    // 3600 * 24 * 365 is 31,536,000 seconds, so the certificate is valid for 365 days from its
    // creation.
    Require(X509_gmtime_adj(X509_getm_notAfter(certificate.get()), 3600L * 24 * 365), "notAfter");
    Require(X509_set_pubkey(certificate.get(), subjectKey), "X509_set_pubkey");
    X509_NAME* subject = X509_get_subject_name(certificate.get());
    Require(X509_NAME_add_entry_by_txt(subject, "CN", MBSTRING_UTF8,
                                       reinterpret_cast<const unsigned char*>(commonName), -1, -1, 0),
            "common name");
    Require(X509_set_issuer_name(certificate.get(), issuer == nullptr ? subject : X509_get_subject_name(issuer)),
            "issuer");
    // Signing comes last because the signature covers the fields set above; a later change would
    // invalidate it.
    Require(X509_sign(certificate.get(), signingKey, EVP_sha256()), "X509_sign");
    return certificate;
}

// Builds the settings that encryption will really use; the declared values are put in later by
// RewriteIterations and Relabel. The caller owns the result.
X509_ALGOR* MakeAlgorithm(const Protection& protection)
{
    if (protection.scheme != NID_pbes2)
    {
        // A null salt with length 0 makes OpenSSL generate a random one of its default length.
        return Require(PKCS5_pbe_set(protection.scheme, protection.iterations, nullptr, 0), "PKCS5_pbe_set");
    }
    const EVP_CIPHER* cipher = Require(EVP_get_cipherbynid(protection.cipher), "cipher");
    if (protection.prf == NID_id_scrypt)
    {
        // scrypt has its own cost values, so the protection's iterations and salt length play no
        // part on this path.
        return Require(PKCS5_pbe2_set_scrypt(cipher, nullptr, 0, nullptr, 1024, 8, 1), "scrypt");
    }
    return Require(PKCS5_pbe2_set_iv(cipher, protection.iterations, nullptr, protection.saltLength, nullptr, protection.prf),
                   "PBES2");
}

// Writes the count that the protection asks for in place of the one used to encrypt.
void RewriteIterations(X509_ALGOR* algorithm, const Protection& protection)
{
    // The separate flag decides, not the number, so a written count of 0 is possible too.
    if (!protection.rewriteIterations)
    {
        return;
    }
    if (protection.scheme != NID_pbes2)
    {
        // The parameters are stored as an encoded sequence, so they are unpacked into a structure,
        // changed and packed again. Changing the structure alone would not reach the algorithm.
        OpenSslPointer<PBEPARAM, PBEPARAM_free> parameters(static_cast<PBEPARAM*>(
            Require(ASN1_TYPE_unpack_sequence(ASN1_ITEM_rptr(PBEPARAM), algorithm->parameter), "PBE parameters")));
        Require(ASN1_INTEGER_set_int64(parameters->iter, protection.writtenIterations), "ASN1_INTEGER_set_int64");
        Require(ASN1_TYPE_pack_sequence(ASN1_ITEM_rptr(PBEPARAM), parameters.get(), &algorithm->parameter),
                "ASN1_TYPE_pack_sequence");
        return;
    }
    OpenSslPointer<PBE2PARAM, PBE2PARAM_free> parameters(static_cast<PBE2PARAM*>(
        Require(ASN1_TYPE_unpack_sequence(ASN1_ITEM_rptr(PBE2PARAM), algorithm->parameter), "PBES2 parameters")));
    // For PBES2 the count sits one level deeper, in the PBKDF2 parameters inside the PBES2
    // parameters.
    OpenSslPointer<PBKDF2PARAM, PBKDF2PARAM_free> kdf(static_cast<PBKDF2PARAM*>(Require(
        ASN1_TYPE_unpack_sequence(ASN1_ITEM_rptr(PBKDF2PARAM), parameters->keyfunc->parameter), "PBKDF2 parameters")));
    Require(ASN1_INTEGER_set_int64(kdf->iter, protection.writtenIterations), "ASN1_INTEGER_set_int64");
    // The inner sequence must be packed before the outer one, which takes in its encoded bytes;
    // the other way round the old count would stay.
    Require(ASN1_TYPE_pack_sequence(ASN1_ITEM_rptr(PBKDF2PARAM), kdf.get(), &parameters->keyfunc->parameter),
            "ASN1_TYPE_pack_sequence");
    Require(ASN1_TYPE_pack_sequence(ASN1_ITEM_rptr(PBE2PARAM), parameters.get(), &algorithm->parameter),
            "ASN1_TYPE_pack_sequence");
}

// Writes the identifier that the protection asks for in place of the one used to encrypt.
void Relabel(X509_ALGOR* algorithm, const Protection& protection)
{
    if (protection.writtenAs == NID_undef)
    {
        return;
    }
    if (protection.scheme != NID_pbes2)
    {
        // The type -1 is V_ASN1_UNDEF, which removes the parameters, so the salt and count go
        // along with the old identifier.
        Require(X509_ALGOR_set0(algorithm, OBJ_nid2obj(protection.writtenAs), -1, nullptr), "X509_ALGOR_set0");
        return;
    }
    OpenSslPointer<PBE2PARAM, PBE2PARAM_free> parameters(static_cast<PBE2PARAM*>(
        Require(ASN1_TYPE_unpack_sequence(ASN1_ITEM_rptr(PBE2PARAM), algorithm->parameter), "PBES2 parameters")));
    // Replaces the cipher inside the PBES2 parameters and drops its IV; the key derivation
    // settings stay as they were.
    Require(X509_ALGOR_set0(parameters->encryption, OBJ_nid2obj(protection.writtenAs), -1, nullptr),
            "X509_ALGOR_set0");
    Require(ASN1_TYPE_pack_sequence(ASN1_ITEM_rptr(PBE2PARAM), parameters.get(), &algorithm->parameter),
            "ASN1_TYPE_pack_sequence");
}

// These schemes derive their keys the PKCS#12 way, from the password as 16-bit characters, while
// PBES2 takes its bytes as they are. BuildContainer uses the answer to pick the password form.
bool UsesPkcs12KeyDerivation(const Protection& protection)
{
    const int schemes[] = {NID_pbe_WithSHA1And128BitRC4,         NID_pbe_WithSHA1And40BitRC4,
                           NID_pbe_WithSHA1And3_Key_TripleDES_CBC, NID_pbe_WithSHA1And2_Key_TripleDES_CBC,
                           NID_pbe_WithSHA1And128BitRC2_CBC,       NID_pbe_WithSHA1And40BitRC2_CBC};
    return std::find(std::begin(schemes), std::end(schemes), protection.scheme) != std::end(schemes);
}

PKCS12_SAFEBAG* MakeKeyBag(EVP_PKEY* key, const Protection& protection, const char* password)
{
    OpenSslPointer<PKCS8_PRIV_KEY_INFO, PKCS8_PRIV_KEY_INFO_free> keyInfo(
        Require(EVP_PKEY2PKCS8(key), "EVP_PKEY2PKCS8"));
    // Scheme -1 stands for no encryption, as NotEncrypted sets it.
    if (protection.scheme == -1)
    {
        PKCS12_SAFEBAG* bag = Require(PKCS12_SAFEBAG_create0_p8inf(keyInfo.get()), "key bag");
        // The bag has taken over the key info, so the pointer lets go of it, but only once the bag
        // is known to exist.
        keyInfo.release();
        return bag;
    }
    OpenSslPointer<X509_ALGOR, X509_ALGOR_free> algorithm(MakeAlgorithm(protection));
    // The key is encrypted here with the real settings. The result holds the same algorithm
    // object, so the two edits below change what is declared and leave the ciphertext alone.
    X509_SIG* encrypted = Require(PKCS8_set0_pbe(password, -1, keyInfo.get(), algorithm.get()), "PKCS8_set0_pbe");
    // The count must be rewritten before relabelling: for a scheme other than PBES2, Relabel
    // removes the parameters that hold it.
    RewriteIterations(algorithm.get(), protection);
    // Ownership has passed to the encrypted structure, so the pointer gives the algorithm up here
    // and does not free it a second time.
    Relabel(algorithm.release(), protection);
    return Require(PKCS12_SAFEBAG_create0_pkcs8(encrypted), "shrouded key bag");
}

using BagStack = Torvex::Crypto::detail::OpenSslSafeBagStackPointer;

// Takes ownership of the bag in either case: the stack holds it on success, and on failure it is
// freed before the throw.
void Push(STACK_OF(PKCS12_SAFEBAG)* bags, PKCS12_SAFEBAG* bag)
{
    if (sk_PKCS12_SAFEBAG_push(bags, bag) <= 0)
    {
        PKCS12_SAFEBAG_free(bag);
        throw std::runtime_error("fixture: push bag failed");
    }
}

// Packs the bags into one part, as plain data or encrypted as a whole. The caller owns the result.
PKCS7* MakePart(STACK_OF(PKCS12_SAFEBAG)* bags, const Protection& protection, const char* password)
{
    if (protection.scheme == -1)
    {
        return Require(PKCS12_pack_p7data(bags), "PKCS12_pack_p7data");
    }
    OpenSslPointer<PKCS7, PKCS7_free> part(Require(PKCS7_new(), "PKCS7_new"));
    Require(PKCS7_set_type(part.get(), NID_pkcs7_encrypted), "PKCS7_set_type");
    PKCS7_ENC_CONTENT* content = part->d.encrypted->enc_data;
    // Setting the type has already created an empty algorithm and content, which are freed before
    // their replacements go in.
    X509_ALGOR_free(content->algorithm);
    content->algorithm = MakeAlgorithm(protection);
    ASN1_OCTET_STRING_free(content->enc_data);
    content->enc_data = Require(
        PKCS12_item_i2d_encrypt(content->algorithm, ASN1_ITEM_rptr(PKCS12_SAFEBAGS), password, -1, bags, 1),
        "PKCS12_item_i2d_encrypt");
    // As for a key bag, these edits follow the encryption, and the count comes before the
    // identifier.
    RewriteIterations(content->algorithm, protection);
    Relabel(content->algorithm, protection);
    return part.release();
}

// Looks for the last match because the encrypted parts stand before the MAC data and could contain
// the same bytes. Equal lengths are required, since the DER lengths around the pattern are not
// adjusted.
void ReplaceLast(Bytes& bytes, const Bytes& from, const Bytes& to)
{
    const auto found = std::find_end(bytes.begin(), bytes.end(), from.begin(), from.end());
    if (found == bytes.end() || from.size() != to.size())
    {
        throw std::runtime_error("fixture: pattern not found");
    }
    std::copy(to.begin(), to.end(), found);
}

// One DER element: where its contents start and how long they are.
struct Element
{
    std::size_t contents;
    std::size_t length;
    std::size_t End() const { return contents + length; }
};

// Reads the header at the given offset and insists on the expected tag. A length byte below 0x80
// is the length itself; otherwise its low seven bits say how many length bytes follow. For example
// 0x82 0x01 0x2C means two bytes, giving a length of 300 with the contents starting at offset 4.
Element ReadElement(const Bytes& der, std::size_t at, std::uint8_t tag)
{
    if (at + 2 > der.size() || der[at] != tag)
    {
        throw std::runtime_error("fixture: unexpected DER");
    }
    std::size_t length = der[at + 1];
    std::size_t contents = at + 2;
    if ((length & 0x80) != 0)
    {
        const std::size_t count = length & 0x7F;
        length = 0;
        for (std::size_t i = 0; i < count; ++i)
        {
            // at() throws when the data ends within the length bytes.
            length = (length << 8) | der.at(contents++);
        }
    }
    return Element{contents, length};
}

void Append(Bytes& to, const Bytes& from, std::size_t begin, std::size_t end)
{
    to.insert(to.end(), from.begin() + static_cast<std::ptrdiff_t>(begin), from.begin() + static_cast<std::ptrdiff_t>(end));
}

} // namespace

// Re-encodes the outer layers with indefinite lengths and splits the authenticated content into
// chunks. The version and the MAC data are copied as they stand. The MAC covers the content octets
// and not their headers, so it still matches after the split.
Bytes ToBerConstructed(const Bytes& der)
{
    // PFX ::= SEQUENCE { version INTEGER, authSafe ContentInfo, macData MacData OPTIONAL }
    // ContentInfo ::= SEQUENCE { contentType OID, content [0] EXPLICIT OCTET STRING }
    const Element pfx = ReadElement(der, 0, 0x30);
    const Element version = ReadElement(der, pfx.contents, 0x02);
    const Element contentInfo = ReadElement(der, version.End(), 0x30);
    const Element type = ReadElement(der, contentInfo.contents, 0x06);
    const Element explicitContent = ReadElement(der, type.End(), 0xA0);
    const Element octets = ReadElement(der, explicitContent.contents, 0x04);

    const Bytes indefiniteEnd{0x00, 0x00};
    Bytes ber{0x30, 0x80};
    Append(ber, der, pfx.contents, version.End());
    ber.insert(ber.end(), {0x30, 0x80});
    Append(ber, der, contentInfo.contents, type.End());
    // Opens the explicit [0] tag and, inside it, a constructed OCTET STRING, both with indefinite
    // length.
    ber.insert(ber.end(), {0xA0, 0x80, 0x24, 0x80});
    // Chunks of at most 100 bytes, each a primitive OCTET STRING with a short length.
    for (std::size_t at = octets.contents; at < octets.End(); at += 100)
    {
        // 250 content bytes become chunks of 100, 100 and 50. Staying below 128 keeps the length
        // in one byte.
        const std::size_t chunk = std::min<std::size_t>(100, octets.End() - at);
        ber.push_back(0x04);
        ber.push_back(static_cast<std::uint8_t>(chunk));
        Append(ber, der, at, at + chunk);
    }
    // Closes the OCTET STRING, the [0] tag and the ContentInfo, from the inside out.
    for (int i = 0; i < 3; ++i)
    {
        ber.insert(ber.end(), indefiniteEnd.begin(), indefiniteEnd.end());
    }
    // Without MAC data this range is empty and nothing is added.
    Append(ber, der, contentInfo.End(), pfx.End());
    ber.insert(ber.end(), indefiniteEnd.begin(), indefiniteEnd.end());
    return ber;
}

Protection Pbe(int scheme)
{
    return Protection{scheme, NID_undef, NID_undef};
}

Protection Pbes2(int cipher, int prf)
{
    return Protection{NID_pbes2, cipher, prf};
}

Protection NotEncrypted()
{
    return Protection{-1, NID_undef, NID_undef};
}

// Takes the protection by value and returns the changed copy, so these helpers can be nested and
// the argument stays as it was.
Protection WrittenAs(Protection protection, int writtenAs)
{
    protection.writtenAs = writtenAs;
    return protection;
}

// Changes the count that encryption really uses, unlike WrittenIterations, which changes the
// declared one and leaves the key derivation alone.
Protection WithIterations(Protection protection, int iterations)
{
    protection.iterations = iterations;
    return protection;
}

Protection WrittenIterations(Protection protection, long long writtenIterations)
{
    protection.rewriteIterations = true;
    protection.writtenIterations = writtenIterations;
    return protection;
}

Protection WithSaltLength(Protection protection, int saltLength)
{
    protection.saltLength = saltLength;
    return protection;
}

// Built on first use and kept until the program ends, so the keys are generated once per run and
// differ between runs.
const Identity& Identity::Shared()
{
    static const Identity identity;
    return identity;
}

Identity::Identity()
{
    // Containers protected with RC2 or RC4 are made here too.
    Torvex::Crypto::OpenSslManager::Instance().LoadLegacyProvider();
    // The issuer has to come first: its key signs the other two certificates, and its subject
    // becomes their issuer name. It signs itself, hence the null issuer.
    issuerKey.reset(Require(EVP_EC_gen("P-256"), "issuer key"));
    issuer = MakeCertificate(issuerKey.get(), "Quorvel Test Issuer", 1, issuerKey.get(), nullptr);
    leafKey.reset(Require(EVP_RSA_gen(2048), "leaf key"));
    leaf = MakeCertificate(leafKey.get(), "quorvel.test", 2, issuerKey.get(), issuer.get());
    secondKey.reset(Require(EVP_EC_gen("P-256"), "second key"));
    secondCertificate = MakeCertificate(secondKey.get(), "second.quorvel.test", 3, issuerKey.get(), issuer.get());
}

Bytes Encode(const PKCS12* container)
{
    unsigned char* der = nullptr;
    const int length = i2d_PKCS12(container, &der);
    // Takes the buffer before the length is checked, so it is freed on a throw as well as after
    // the copy.
    const Torvex::Crypto::detail::OpenSslMemoryPointer owned(der);
    Require(length, "i2d_PKCS12");
    return Bytes(der, der + length);
}

// Builds the container from the inside out: bags, parts, the container itself, then the MAC.
// Declared MAC values are changed after the MAC is computed and before encoding, so they appear in
// the bytes without altering the MAC value.
Bytes BuildContainer(const ContainerLayout& layout)
{
    const Identity& identity = Identity::Shared();
    const std::string legacyPassword =
        layout.legacyPasswordForm && layout.password != nullptr ? LegacyPasswordForm(layout.password) : "";
    // Returns a pointer into legacyPassword or the layout, so it is valid only while both exist.
    // Schemes outside the PKCS#12 key derivation get the password unchanged.
    const auto passwordFor = [&](const Protection& protection) {
        return layout.legacyPasswordForm && UsesPkcs12KeyDerivation(protection) ? legacyPassword.c_str()
                                                                                 : layout.password;
    };
    // PKCS12_set_mac uses the PKCS#12 key derivation itself, so the legacy form applies here
    // whatever the encryption schemes are.
    const char* macPassword = layout.legacyPasswordForm ? legacyPassword.c_str() : layout.password;

    BagStack certificateBags(Require(sk_PKCS12_SAFEBAG_new_null(), "bag stack"));
    if (layout.withCertificate)
    {
        Push(certificateBags.get(), Require(PKCS12_SAFEBAG_create_cert(identity.Leaf()), "certificate bag"));
    }
    if (layout.withIssuer)
    {
        Push(certificateBags.get(), Require(PKCS12_SAFEBAG_create_cert(identity.Issuer()), "certificate bag"));
    }
    BagStack keyBags(Require(sk_PKCS12_SAFEBAG_new_null(), "bag stack"));
    if (layout.withKey)
    {
        Push(keyBags.get(), MakeKeyBag(identity.LeafKey(), layout.key, passwordFor(layout.key)));
    }
    if (layout.withSecondKey)
    {
        Push(keyBags.get(), MakeKeyBag(identity.SecondKey(), layout.secondKey, passwordFor(layout.secondKey)));
    }

    Torvex::Crypto::detail::OpenSslPkcs7StackPointer parts(Require(sk_PKCS7_new_null(), "parts"));
    const auto pushPart = [&](PKCS7* part) {
        if (sk_PKCS7_push(parts.get(), part) <= 0)
        {
            PKCS7_free(part);
            throw std::runtime_error("fixture: push part failed");
        }
    };
    const auto pushCertificates = [&] {
        // Without bags the part is left out, so a layout with no certificates yields no empty
        // part.
        if (sk_PKCS12_SAFEBAG_num(certificateBags.get()) > 0)
        {
            pushPart(MakePart(certificateBags.get(), layout.certificates, passwordFor(layout.certificates)));
        }
    };
    const auto pushKeys = [&] {
        if (sk_PKCS12_SAFEBAG_num(keyBags.get()) > 0)
        {
            // keyPart protects the part as a whole, while key and secondKey protect the single
            // bags inside it. The two levels are independent.
            pushPart(MakePart(keyBags.get(), layout.keyPart, passwordFor(layout.keyPart)));
        }
    };
    if (layout.keyPartFirst)
    {
        pushKeys();
        pushCertificates();
    }
    else
    {
        pushCertificates();
        pushKeys();
    }

    OpenSslPointer<PKCS12, PKCS12_free> container(Require(PKCS12_add_safes(parts.get(), 0), "add safes"));
    if (layout.macDigest != NID_undef)
    {
        // PBMAC1 is not a digest, so the MAC is computed with SHA-256 and its identifier is
        // replaced in the encoded bytes below.
        const int digest = layout.macDigest == NID_pbmac1 ? NID_sha256 : layout.macDigest;
        Require(PKCS12_set_mac(container.get(), macPassword, -1, nullptr, 0, layout.macIterations,
                               Require(EVP_get_digestbynid(digest), "digest")),
                "PKCS12_set_mac");
        if (layout.rewriteMacIterations)
        {
            // A MAC made with an iteration count of 1 stores no count, because 1 is the default;
            // Require then throws, so rewriting needs macIterations above 1.
            const ASN1_INTEGER* count = nullptr;
            PKCS12_get0_mac(nullptr, nullptr, nullptr, &count, container.get());
            // Read-only to callers, rewritten in place on purpose, as the digest below.
            Require(ASN1_INTEGER_set_int64(const_cast<ASN1_INTEGER*>(Require(count, "MAC iterations")),
                                           layout.macWrittenIterations),
                    "ASN1_INTEGER_set_int64");
        }
        if (layout.macWrittenAs != NID_undef)
        {
            const X509_ALGOR* algorithm = nullptr;
            PKCS12_get0_mac(nullptr, &algorithm, nullptr, nullptr, container.get());
            // The library hands out the MAC data read-only; this rewrites it in place on purpose.
            Require(X509_ALGOR_set0(const_cast<X509_ALGOR*>(algorithm), OBJ_nid2obj(layout.macWrittenAs), -1, nullptr),
                    "X509_ALGOR_set0");
        }
    }
    Bytes bytes = Encode(container.get());

    if (layout.macDigest == NID_pbmac1)
    {
        // The MAC data comes last; mark its digest algorithm as PBMAC1 (both OIDs are 11 bytes).
        ReplaceLast(bytes, {0x06, 0x09, 0x60, 0x86, 0x48, 0x01, 0x65, 0x03, 0x04, 0x02, 0x01},
                    {0x06, 0x09, 0x2A, 0x86, 0x48, 0x86, 0xF7, 0x0D, 0x01, 0x05, 0x0E});
    }
    return bytes;
}

Bytes ToPem(const Bytes& der)
{
    OpenSslPointer<BIO, BIO_free_all> sink(Require(BIO_new(BIO_s_mem()), "BIO_new"));
    Require(PEM_write_bio(sink.get(), "PKCS12", "", der.data(), static_cast<long>(der.size())), "PEM_write_bio");
    char* data = nullptr;
    const long length = BIO_get_mem_data(sink.get(), &data);
    // The data pointer refers to the sink's own memory, so the bytes are copied out before the
    // sink is freed on return.
    return Bytes(data, data + length);
}

// Plain ASCII comes back unchanged. A character such as é, in UTF-8 the bytes C3 A9, is read as
// two characters, U+00C3 and U+00A9, and ends up as C3 83 C2 A9.
std::string LegacyPasswordForm(const std::string& utf8)
{
    // What the openssl command line does: the bytes widened one by one, then UTF-8 again.
    int wideLength = 0;
    unsigned char* wide = Require(OPENSSL_asc2uni(utf8.c_str(), -1, nullptr, &wideLength), "asc2uni");
    char* text = OPENSSL_uni2utf8(wide, wideLength);
    // Freed before the text is checked, so a failed conversion does not leak it.
    OPENSSL_free(wide);
    Require(text, "uni2utf8");
    std::string result(text);
    OPENSSL_free(text);
    return result;
}

// The file names must match those that ExportAsTheCommandLineToolDoes passes to the openssl
// program.
void WriteIdentityPem(const boost::filesystem::path& folder)
{
    const Identity& identity = Identity::Shared();
    const auto write = [](const boost::filesystem::path& file, const auto& writer) {
        // The sink closes its file when this call ends, so the contents are written out before the
        // next file starts.
        OpenSslPointer<BIO, BIO_free_all> sink(Require(BIO_new_file(file.string().c_str(), "wb"), "BIO_new_file"));
        Require(writer(sink.get()), "PEM write");
    };
    write(folder / "key.pem", [&](BIO* sink) {
        // No cipher is given, so the key is written unencrypted and can be read back without a
        // password.
        return PEM_write_bio_PrivateKey(sink, identity.LeafKey(), nullptr, nullptr, 0, nullptr, nullptr);
    });
    write(folder / "cert.pem", [&](BIO* sink) { return PEM_write_bio_X509(sink, identity.Leaf()); });
    write(folder / "issuer.pem", [&](BIO* sink) { return PEM_write_bio_X509(sink, identity.Issuer()); });
}

// Built from the vector's own pointer and size, so the vector should stay alive and unchanged
// while the view is in use.
Torvex::Core::ConstBufferDescriptor View(const Bytes& bytes)
{
    return Torvex::Core::ConstBufferDescriptor{bytes.data(), bytes.size()};
}

// Makes the identifier alone and encrypts nothing; the caller chooses the salt length that the
// protections for PBE leave to the library.
OpenSslAlgorithmPointer PbeIdentifier(int scheme, int iterations, int saltLength)
{
    return OpenSslAlgorithmPointer(
        Require(PKCS5_pbe_set(scheme, iterations, nullptr, saltLength), "PKCS5_pbe_set"));
}

OpenSslAlgorithmPointer Pbes2Identifier(int cipher, int prf, int iterations, int saltLength)
{
    return OpenSslAlgorithmPointer(Require(PKCS5_pbe2_set_iv(Require(EVP_get_cipherbynid(cipher), "cipher"),
                                                             iterations, nullptr, saltLength, nullptr, prf),
                                           "PBES2"));
}

OpenSslAlgorithmPointer ScryptIdentifier(int cipher, int saltLength, std::uint64_t n, std::uint64_t r, std::uint64_t p)
{
    return OpenSslAlgorithmPointer(Require(PKCS5_pbe2_set_scrypt(Require(EVP_get_cipherbynid(cipher), "cipher"),
                                                                 nullptr, saltLength, nullptr, n, r, p),
                                           "scrypt"));
}

// V_ASN1_UNDEF leaves the parameters out altogether, so the result is an identifier and nothing
// more.
OpenSslAlgorithmPointer BareIdentifier(int nid)
{
    OpenSslAlgorithmPointer algorithm(Require(X509_ALGOR_new(), "X509_ALGOR_new"));
    Require(X509_ALGOR_set0(algorithm.get(), OBJ_nid2obj(nid), V_ASN1_UNDEF, nullptr), "X509_ALGOR_set0");
    return algorithm;
}

// Fills a PBES2 protection just to steer Relabel into its nested branch. The algorithm passed in
// must be PBES2 itself, or unpacking its parameters fails and throws.
OpenSslAlgorithmPointer Relabelled(OpenSslAlgorithmPointer pbes2, int cipher)
{
    Protection protection = Pbes2(cipher);
    protection.writtenAs = cipher;
    Relabel(pbes2.get(), protection);
    return pbes2;
}

// Takes the number as decimal text, so counts that fit no built-in integer type can be written.
// The target integer is overwritten in place and stays with its owner.
void SetCount(ASN1_INTEGER* count, const char* decimal)
{
    BIGNUM* number = nullptr;
    Require(BN_dec2bn(&number, decimal), "BN_dec2bn");
    const OpenSslPointer<BIGNUM, BN_free> owned(number);
    Require(BN_to_ASN1_INTEGER(number, count), "BN_to_ASN1_INTEGER");
}

// Does the same unpacking and repacking as RewriteIterations, but picks the layout from the
// algorithm's own identifier. Inside PBES2 it expects PBKDF2 parameters.
OpenSslAlgorithmPointer WithDeclaredCount(OpenSslAlgorithmPointer algorithm, const char* decimal)
{
    if (OBJ_obj2nid(algorithm->algorithm) != NID_pbes2)
    {
        OpenSslPointer<PBEPARAM, PBEPARAM_free> parameters(static_cast<PBEPARAM*>(
            Require(ASN1_TYPE_unpack_sequence(ASN1_ITEM_rptr(PBEPARAM), algorithm->parameter), "PBE parameters")));
        SetCount(parameters->iter, decimal);
        Require(ASN1_TYPE_pack_sequence(ASN1_ITEM_rptr(PBEPARAM), parameters.get(), &algorithm->parameter),
                "ASN1_TYPE_pack_sequence");
        return algorithm;
    }
    OpenSslPointer<PBE2PARAM, PBE2PARAM_free> parameters(static_cast<PBE2PARAM*>(
        Require(ASN1_TYPE_unpack_sequence(ASN1_ITEM_rptr(PBE2PARAM), algorithm->parameter), "PBES2 parameters")));
    OpenSslPointer<PBKDF2PARAM, PBKDF2PARAM_free> kdf(static_cast<PBKDF2PARAM*>(Require(
        ASN1_TYPE_unpack_sequence(ASN1_ITEM_rptr(PBKDF2PARAM), parameters->keyfunc->parameter), "PBKDF2 parameters")));
    SetCount(kdf->iter, decimal);
    // Inner before outer again, since the outer sequence carries the encoded inner one.
    Require(ASN1_TYPE_pack_sequence(ASN1_ITEM_rptr(PBKDF2PARAM), kdf.get(), &parameters->keyfunc->parameter),
            "ASN1_TYPE_pack_sequence");
    Require(ASN1_TYPE_pack_sequence(ASN1_ITEM_rptr(PBE2PARAM), parameters.get(), &algorithm->parameter),
            "ASN1_TYPE_pack_sequence");
    return algorithm;
}

} // namespace Pkcs12Fixtures
