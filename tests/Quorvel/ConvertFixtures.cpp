/*
 * Builds PKCS#12 containers in memory with OpenSSL, each flaw or oddity in its own named case, and
 * compares a converted copy with its original. Bags are made singly, given attributes by With,
 * gathered by List and Bags, packed into parts and closed by Container, which adds the MAC last.
 * The simpler refused files come from a layout handed to BuildContainer instead. The keys and
 * certificates belong to one shared identity and are only borrowed. The two Expect functions read
 * both files through SummarizePkcs12 under the same password and compare the summaries, never the
 * raw bytes, since salts differ.
 */
#include "ConvertFixtures.h"

#include "Pkcs12Summary.h"
#include "Crypto/OpenSslManager.h"
#include "Pkcs12/SafeBagFields.h"

#include <gtest/gtest.h>

#include <openssl/objects.h>
#include <openssl/pkcs12.h>
#include <openssl/pkcs7.h>
#include <openssl/x509.h>

#include <initializer_list>
#include <memory>
#include <stdexcept>

using namespace Pkcs12Fixtures;

namespace ConvertFixtures {

namespace {

namespace detail = Torvex::Crypto::detail;

// How /convert writes every encrypted part and key bag.
const std::string Written = "PBES2 AES-256-CBC hmacWithSHA256 salt 16 iterations 100000";

using Torvex::Pkcs12::SAFEBAG_FIELDS;
using Torvex::Pkcs12::SafeBagFieldsPointer;
using BagPointer = detail::OpenSslPointer<PKCS12_SAFEBAG, PKCS12_SAFEBAG_free>;
using BagStackPointer = detail::OpenSslSafeBagStackPointer;
using AttributePointer = detail::OpenSslPointer<X509_ATTRIBUTE, X509_ATTRIBUTE_free>;

// Frees the stack but not the certificates in it, which belong to the shared identity. Freeing
// them too would leave the identity with dangling pointers for whatever is made next.
void FreeStackOnly(STACK_OF(X509)* stack) noexcept
{
    sk_X509_free(stack);
}

// Passes a non-null pointer through, so that a call can be checked inside the constructor of the
// smart pointer that takes its result. A null becomes an exception such as "fixture: OID failed".
template <class T>
T* Require(T* value, const char* what)
{
    if (value == nullptr)
    {
        throw std::runtime_error(std::string("fixture: ") + what + " failed");
    }
    return value;
}

// Takes a condition rather than an OpenSSL return code, because success is 1 for some calls and a
// positive length or count for others. The caller writes the comparison that fits.
void Require(bool succeeded, const char* what)
{
    if (!succeeded)
    {
        throw std::runtime_error(std::string("fixture: ") + what + " failed");
    }
}

// One value of an attribute: the content of a string or INTEGER, the whole DER of a SEQUENCE,
// nothing for NULL.
struct AttributeValue
{
    // A V_ASN1_ constant, handed to OpenSSL as it is, except that V_ASN1_NULL takes a path of its
    // own in MakeAttribute.
    int type;
    // May hold zero bytes, since its size and not a terminator gives the length.
    std::string content;
};

struct AttributeFields
{
    // In dotted numbers: MakeAttribute has OBJ_txt2obj accept no names.
    const char* oid;
    // The members of the attribute's value set. One attribute may have several, each of another
    // type.
    std::vector<AttributeValue> values;
};

// Text as a BMPString's bytes (UTF-16 big-endian), from UTF-16 code units.
std::string Bmp(std::initializer_list<char16_t> units)
{
    std::string bytes;
    for (const char16_t unit : units)
    {
        // The high byte goes first: 0xD83D is written as D8, then 3D.
        bytes += static_cast<char>(unit >> 8);
        bytes += static_cast<char>(unit & 0xFF);
    }
    return bytes;
}

// Widens each character to two bytes by putting a zero before it, so "Site" becomes 00 53 00 69 00
// 74 00 65. This holds for ASCII only: a UTF-8 sequence would turn into one wrong character per
// byte.
std::string Bmp(const std::string& ascii)
{
    std::string bytes;
    for (const char c : ascii)
    {
        bytes += '\0';
        bytes += c;
    }
    return bytes;
}

// The id ties a key's bag to its certificate's bag, so both must be given the same bytes. An id
// with zero bytes needs a string built with its length, as WindowsKeyId is.
AttributeFields LocalKeyId(const std::string& id)
{
    return {"1.2.840.113549.1.9.21", {{V_ASN1_OCTET_STRING, id}}};
}

// Expects bytes that Bmp has already made. Plain text passed here would be read as UTF-16, two
// characters to a unit.
AttributeFields FriendlyName(const std::string& bmp)
{
    return {"1.2.840.113549.1.9.20", {{V_ASN1_BMPSTRING, bmp}}};
}

// For V_ASN1_NULL the content is ignored, so callers pass an empty string.
AttributeValue Value(int type, const std::string& content)
{
    return AttributeValue{type, content};
}

// Starts from an attribute without values and appends one for each entry, so the values are
// exactly those listed in the fields.
AttributePointer MakeAttribute(const AttributeFields& fields)
{
    const detail::OpenSslPointer<ASN1_OBJECT, ASN1_OBJECT_free> object(Require(OBJ_txt2obj(fields.oid, 1), "OID"));
    // Type 0 with no data leaves the value set empty. Any other type here would add a value before
    // the loop does.
    AttributePointer attribute(
        Require(X509_ATTRIBUTE_create_by_OBJ(nullptr, object.get(), 0, nullptr, -1), "attribute"));
    for (const AttributeValue& value : fields.values)
    {
        // A NULL has no content, and the length -1 makes OpenSSL store the bare type. The others
        // pass their real length, so that zero bytes inside them are kept.
        const bool added = value.type == V_ASN1_NULL
                               ? X509_ATTRIBUTE_set1_data(attribute.get(), V_ASN1_NULL, nullptr, -1)
                               : X509_ATTRIBUTE_set1_data(attribute.get(), value.type, value.content.data(),
                                                          static_cast<int>(value.content.size()));
        Require(added, "attribute value");
    }
    return attribute;
}

// The fields stay with the caller. Both callers free theirs on return, so the bag must not point
// into them.
BagPointer Decode(const SAFEBAG_FIELDS* fields)
{
    return BagPointer(Require(Torvex::Pkcs12::SafeBagOfFields(fields), "bag of fields"));
}

// The bag with the attributes added to those it has.
BagPointer With(BagPointer bag, const std::vector<AttributeFields>& attributes)
{
    // Must be null at the call: i2d then allocates the buffer itself instead of writing through
    // the pointer.
    unsigned char* der = nullptr;
    const int length = i2d_PKCS12_SAFEBAG(bag.get(), &der);
    // Takes the buffer before the length is checked, so that a throw from any later step still
    // frees it.
    const detail::OpenSslMemoryPointer owned(der);
    Require(length > 0, "encode bag");
    // Decoding moves the pointer it is given past the bytes it read, hence a cursor apart from the
    // start of the buffer.
    const unsigned char* cursor = der;
    const SafeBagFieldsPointer fields(
        Require(Torvex::Pkcs12::d2i_SAFEBAG_FIELDS(nullptr, &cursor, length), "decode bag fields"));
    // A bag that had no attributes may decode without a stack. The new one belongs to the fields
    // and is freed with them.
    if (fields->attributes == nullptr)
    {
        fields->attributes = Require(sk_X509_ATTRIBUTE_new_null(), "attributes");
    }
    for (const AttributeFields& wanted : attributes)
    {
        AttributePointer attribute = MakeAttribute(wanted);
        // The stack keeps the pointer itself. Ownership is given up only after the push succeeded:
        // released earlier, a failed push would leak the attribute; not released, it would be
        // freed twice.
        Require(sk_X509_ATTRIBUTE_push(fields->attributes, attribute.get()) > 0, "push attribute");
        attribute.release();
    }
    return Decode(fields.get());
}

// A bag of type `oid` holding `value`.
BagPointer MakeBag(const char* oid, ASN1_TYPE* value)
{
    const SafeBagFieldsPointer fields(Require(Torvex::Pkcs12::SAFEBAG_FIELDS_new(), "bag fields"));
    fields->type = Require(OBJ_txt2obj(oid, 1), "bag type");
    // New fields come with a value of their own, which would leak if it were merely overwritten.
    ASN1_TYPE_free(fields->value);
    // The fields own the caller's value from here and free it at the end of this function, so the
    // caller must not.
    fields->value = value;
    return Decode(fields.get());
}

// Moves the bags into an OpenSSL stack in the order given. That order reaches the file, and
// ExpectCarriedBagByBag compares bags by index.
BagStackPointer Bags(std::vector<BagPointer> bags)
{
    BagStackPointer stack(Require(sk_PKCS12_SAFEBAG_new_null(), "bag stack"));
    for (BagPointer& bag : bags)
    {
        Require(sk_PKCS12_SAFEBAG_push(stack.get(), bag.get()) > 0, "push bag");
        bag.release();
    }
    return stack;
}

// The elements of an initializer list are const and cannot be moved from, which move-only bag
// pointers would need. So the list holds addresses, and the bags behind them are left empty: none
// may be listed twice or used afterwards.
std::vector<BagPointer> List(std::initializer_list<BagPointer*> bags)
{
    std::vector<BagPointer> list;
    for (BagPointer* bag : bags)
    {
        list.push_back(std::move(*bag));
    }
    return list;
}

// The bag holds an encoding of the certificate, so the caller's certificate is neither taken nor
// changed.
BagPointer Certificate(X509* certificate)
{
    return BagPointer(Require(PKCS12_SAFEBAG_create_cert(certificate), "certificate bag"));
}

// Makes a new PKCS#8 structure for the key. The key itself stays with the identity.
detail::OpenSslPrivateKeyInfoPointer KeyInfo(EVP_PKEY* key)
{
    return detail::OpenSslPrivateKeyInfoPointer(Require(EVP_PKEY2PKCS8(key), "EVP_PKEY2PKCS8"));
}

// Shrouded with triple DES, as Windows and older OpenSSL write keys.
BagPointer ShroudedKey(EVP_PKEY* key)
{
    const detail::OpenSslPrivateKeyInfoPointer info = KeyInfo(key);
    // The length -1 has OpenSSL measure the password, and the null salt has it draw a random one,
    // so two bags of the same key differ in their bytes. 2048 is the iteration count. The key
    // information is only read and is freed here.
    return BagPointer(Require(PKCS12_SAFEBAG_create_pkcs8_encrypt(NID_pbe_WithSHA1And3_Key_TripleDES_CBC,
                                                                  Password.c_str(), -1, nullptr, 0, 2048, info.get()),
                              "shrouded key bag"));
}

BagPointer ClearKey(EVP_PKEY* key)
{
    detail::OpenSslPrivateKeyInfoPointer info = KeyInfo(key);
    BagPointer bag(Require(PKCS12_SAFEBAG_create0_p8inf(info.get()), "key bag"));
    // The bag owns the key information once it was created. If that fails, Require throws before
    // this line and info still frees it.
    info.release();
    return bag;
}

// The issuer's CRL, empty.
BagPointer Crl()
{
    const Identity& identity = Identity::Shared();
    const detail::OpenSslPointer<X509_CRL, X509_CRL_free> crl(Require(X509_CRL_new(), "X509_CRL_new"));
    // The field counts from zero, so 1 means a version 2 CRL.
    Require(X509_CRL_set_version(crl.get(), 1) == 1, "CRL version");
    Require(X509_CRL_set_issuer_name(crl.get(), X509_get_subject_name(identity.Issuer())) == 1, "CRL issuer");
    const detail::OpenSslPointer<ASN1_TIME, ASN1_TIME_free> now(Require(X509_gmtime_adj(nullptr, 0), "time"));
    // The time is copied into the CRL, so now keeps its own and frees it.
    Require(X509_CRL_set1_lastUpdate(crl.get(), now.get()) == 1, "CRL lastUpdate");
    // Signing comes last because the signature covers the fields set above. The result is the
    // signature's length, hence the comparison with zero.
    Require(X509_CRL_sign(crl.get(), identity.IssuerKey(), EVP_sha256()) > 0, "CRL sign");
    return BagPointer(Require(PKCS12_SAFEBAG_create_crl(crl.get()), "CRL bag"));
}

// The value is a fixed text in an OCTET STRING, so a copy that drops or alters the bag shows up
// when the values are compared.
BagPointer Secret()
{
    const std::string value = "a secret that is not a key";
    return BagPointer(Require(PKCS12_SAFEBAG_create_secret(NID_pkcs7_data, V_ASN1_OCTET_STRING,
                                                           reinterpret_cast<const unsigned char*>(value.data()),
                                                           static_cast<int>(value.size())),
                              "secret bag"));
}

// A bag of a type nobody knows, holding a UTF8String.
BagPointer UnknownBag()
{
    ASN1_TYPE* value = Require(ASN1_TYPE_new(), "ASN1_TYPE_new");
    ASN1_STRING* text = ASN1_STRING_type_new(V_ASN1_UTF8STRING);
    // No smart pointer holds the value or the text at this point, so the failure branch frees both
    // by hand. Freeing a null text does nothing.
    if (text == nullptr || ASN1_STRING_set(text, "opaque", -1) != 1)
    {
        ASN1_STRING_free(text);
        ASN1_TYPE_free(value);
        throw std::runtime_error("fixture: unknown bag value failed");
    }
    // The value takes over the text here, and MakeBag then takes over the value, which leaves
    // nothing to free in this function.
    ASN1_TYPE_set(value, V_ASN1_UTF8STRING, text);
    return MakeBag("1.3.6.1.4.1.99999.2", value);
}

// Encodes the bags as one sequence and makes that the value of a safe contents bag. The stack is
// only read and is freed on return.
BagPointer Nested(BagStackPointer bags)
{
    return MakeBag("1.2.840.113549.1.12.10.1.6",
                   Require(ASN1_TYPE_pack_sequence(ASN1_ITEM_rptr(PKCS12_SAFEBAGS), bags.get(), nullptr), "nested"));
}

using PartPointer = detail::OpenSslPkcs7Pointer;

// Encrypts the encoded bags as a whole under one scheme, given as an OpenSSL NID. The stack stays
// with the caller, which may pass a temporary.
PartPointer EncryptedPart(const BagStackPointer& bags, int scheme)
{
    return PartPointer(Require(PKCS12_pack_p7encdata(scheme, Password.c_str(), -1, nullptr, 0, 2048, bags.get()),
                               "encrypted part"));
}

// Adds no encryption of its own: a key in such a part is protected only if its bag is shrouded.
PartPointer PlainPart(const BagStackPointer& bags)
{
    return PartPointer(Require(PKCS12_pack_p7data(bags.get()), "plain part"));
}

// Takes the parts over and writes them in the order given, which is the order the copy is held to.
Bytes Container(std::vector<PartPointer> parts, const EVP_MD* macDigest)
{
    const detail::OpenSslPkcs7StackPointer stack(Require(sk_PKCS7_new_null(), "parts"));
    for (PartPointer& part : parts)
    {
        Require(sk_PKCS7_push(stack.get(), part.get()) > 0, "push part");
        part.release();
    }
    // The parts are encoded into the container, so the stack and its parts can be freed on return.
    // Zero chooses the plain data content type.
    const detail::OpenSslPkcs12Pointer container(Require(PKCS12_add_safes(stack.get(), 0), "PKCS12_add_safes"));
    // The MAC is computed over the parts as packed, so nothing may be added after it. Its salt is
    // random, drawn because none is given.
    Require(PKCS12_set_mac(container.get(), Password.c_str(), -1, nullptr, 0, 2048, macDigest) == 1, "MAC");
    return Encode(container.get());
}

// Needed because the parts are move-only, so a vector cannot be built from them with a braced
// list.
std::vector<PartPointer> Parts(PartPointer first, PartPointer second)
{
    std::vector<PartPointer> parts;
    parts.push_back(std::move(first));
    parts.push_back(std::move(second));
    return parts;
}

// RC2 comes from OpenSSL's legacy provider, which has to be loaded before a part is encrypted with
// it.
const int Rc2Pbe = NID_pbe_WithSHA1And40BitRC2_CBC;
const int TripleDesPbe = NID_pbe_WithSHA1And3_Key_TripleDES_CBC;

// The provider Windows names on the key bags it exports.
const std::string CspName = Bmp("Microsoft Enhanced RSA and AES Cryptographic Provider");
// Windows writes a little-endian counter as the local key id.
const std::string WindowsKeyId("\x01\x00\x00\x00", 4);
// "Site 🔐": the lock, U+1F510, is a surrogate pair in a BMPString.
const std::string NameOutsideTheBmp = Bmp({u'S', u'i', u't', u'e', u' ', 0xD83D, 0xDD10});

} // namespace

ContainerLayout Layout(Protection key, Protection certificates, int macDigest)
{
    ContainerLayout layout;
    layout.key = key;
    layout.certificates = certificates;
    layout.macDigest = macDigest;
    // The layout keeps a bare pointer. It stays valid because Password lives as long as the
    // program; the text of a temporary string would not.
    layout.password = Password.c_str();
    layout.withIssuer = true;
    return layout;
}

Bytes NamedLegacyContainer()
{
    // Must come before PKCS12_create, which needs RC2 for the certificates.
    Torvex::Crypto::OpenSslManager::Instance().LoadLegacyProvider();
    const Identity& identity = Identity::Shared();
    // The stack borrows the shared identity's certificates.
    const detail::OpenSslPointer<STACK_OF(X509), FreeStackOnly> chain(sk_X509_new_null());
    sk_X509_push(chain.get(), identity.Issuer());
    // The escapes are é in UTF-8, so the name reads "Site été". The first scheme is the key's and
    // the second the certificates'; the two counts are the iterations of the encryption and of the
    // MAC.
    const detail::OpenSslPkcs12Pointer container(
        PKCS12_create(Password.c_str(), "Site \xC3\xA9t\xC3\xA9", identity.LeafKey(), identity.Leaf(), chain.get(),
                      NID_pbe_WithSHA1And3_Key_TripleDES_CBC, NID_pbe_WithSHA1And40BitRC2_CBC, 2048, 2048, 0));
    if (container == nullptr)
    {
        throw std::runtime_error("fixture: PKCS12_create failed");
    }
    return Encode(container.get());
}

// Fits originals with one key only: it expects exactly two encryptions in the copy, the
// certificates' and the key's. Files of other shapes go to ExpectCarriedBagByBag. The ASSERT lines
// end this function, not the test that called it.
void ExpectConvertedCopy(const Bytes& original, const Bytes& copy, const std::string& mac)
{
    const Pkcs12Summary before = SummarizePkcs12(original, Password);
    const Pkcs12Summary after = SummarizePkcs12(copy, Password);
    ASSERT_TRUE(before.opened) << before.problem;
    ASSERT_TRUE(after.opened) << after.problem;
    EXPECT_EQ(before.certificates, after.certificates);
    EXPECT_EQ(before.certificateAttributes, after.certificateAttributes);
    // Without this check, a key that could be read from neither file would pass as equal.
    EXPECT_FALSE(after.publicKey.empty());
    EXPECT_EQ(before.publicKey, after.publicKey);
    EXPECT_EQ(before.keyAttributes, after.keyAttributes);
    EXPECT_EQ((std::vector<std::string>{Written, Written}), after.encryptions);
    EXPECT_EQ(mac, after.mac);
}

// GoogleTest finds this through the namespace of its argument, so it has to stay beside
// RefusedCase.
void PrintTo(const RefusedCase& refusedCase, std::ostream* stream)
{
    *stream << refusedCase.name;
}

// The makers run only when called, so setting up this table at program start uses neither OpenSSL
// nor the identity. Where key and certificates share a refused scheme, as in Rc4 and Des, the
// expected reason names the certificates.
const std::vector<RefusedCase> RefusedCases = {
    {"Rc2",
     [] {
         return BuildContainer(Layout(Pbe(NID_pbe_WithSHA1And3_Key_TripleDES_CBC), Pbe(NID_pbe_WithSHA1And40BitRC2_CBC),
                                      NID_sha1));
     },
     "FIPS mode refuses RC2-40-CBC (certificate bag encryption); see -explain"},
    {"Rc4",
     [] { return BuildContainer(Layout(Pbe(NID_pbe_WithSHA1And128BitRC4), Pbe(NID_pbe_WithSHA1And128BitRC4), NID_sha1)); },
     "FIPS mode refuses RC4 (certificate bag encryption); see -explain"},
    {"Des", [] { return BuildContainer(Layout(Pbes2(NID_des_cbc), Pbes2(NID_des_cbc), NID_sha256)); },
     "FIPS mode refuses DES-CBC (certificate bag encryption); see -explain"},
    {"Md5Mac", [] { return BuildContainer(Layout(Pbes2(NID_aes_256_cbc), Pbes2(NID_aes_256_cbc), NID_md5)); },
     "FIPS mode refuses MD5 (MAC); see -explain"},
    {"NamedRc2", NamedLegacyContainer, "FIPS mode refuses RC2-40-CBC (certificate bag encryption); see -explain"},
};

void PrintTo(const CarriedCase& carriedCase, std::ostream* stream)
{
    *stream << carriedCase.name;
}

const std::vector<CarriedCase> CarriedCases = {
    // Two keys, each with its certificate under the same local key id and friendly name.
    {"SecondKeyWithItsCertificate",
     [] {
         const Identity& identity = Identity::Shared();
         BagPointer leaf = With(Certificate(identity.Leaf()), {LocalKeyId("\x01"), FriendlyName(Bmp("Site"))});
         BagPointer issuer = Certificate(identity.Issuer());
         BagPointer second =
             With(Certificate(identity.SecondCertificate()), {LocalKeyId("\x02"), FriendlyName(Bmp("Second"))});
         BagPointer leafKey = With(ShroudedKey(identity.LeafKey()), {LocalKeyId("\x01"), FriendlyName(Bmp("Site"))});
         BagPointer secondKey =
             With(ShroudedKey(identity.SecondKey()), {LocalKeyId("\x02"), FriendlyName(Bmp("Second"))});
         // The bags become part 0, encrypted with three certificates, and part 1, plain with two
         // shrouded keys. A copy is expected to show "encrypted " plus the Written text, then
         // "data".
         return Container(Parts(EncryptedPart(Bags(List({&leaf, &issuer, &second})), Rc2Pbe),
                                PlainPart(Bags(List({&leafKey, &secondKey})))),
                          EVP_sha1());
     }},
    // As Windows exports: the keys' part first, the key bag with a container name, the CSP name
    // and the machine key set marker; RC2-40 certificates, a SHA-1 MAC.
    {"WindowsExport",
     [] {
         const Identity& identity = Identity::Shared();
         BagPointer key = With(ShroudedKey(identity.LeafKey()),
                               {LocalKeyId(WindowsKeyId),
                                FriendlyName(Bmp("te-4f1b2c3d-8e9a-4b5c-9d0e-1f2a3b4c5d6e")),
                                {"1.3.6.1.4.1.311.17.1", {Value(V_ASN1_BMPSTRING, CspName)}},
                                {"1.3.6.1.4.1.311.17.2", {Value(V_ASN1_NULL, "")}}});
         // Only the key id is set here, while the key's bag has a name as well. A copy that gave
         // the certificate the key's name would fail the attribute comparison.
         BagPointer leaf = With(Certificate(identity.Leaf()), {LocalKeyId(WindowsKeyId)});
         BagPointer issuer = Certificate(identity.Issuer());
         return Container(
             Parts(PlainPart(Bags(List({&key}))), EncryptedPart(Bags(List({&leaf, &issuer})), Rc2Pbe)), EVP_sha1());
     }},
    {"NamesOutsideTheBmp",
     [] {
         const Identity& identity = Identity::Shared();
         // The name is seven UTF-16 units, so 14 bytes, ending in D8 3D DD 10. Code that treats
         // each unit as a whole character would damage the last two.
         BagPointer leaf = With(Certificate(identity.Leaf()), {LocalKeyId("\x01"), FriendlyName(NameOutsideTheBmp)});
         BagPointer key = With(ShroudedKey(identity.LeafKey()), {LocalKeyId("\x01"), FriendlyName(NameOutsideTheBmp)});
         return Container(Parts(EncryptedPart(Bags(List({&leaf})), TripleDesPbe), PlainPart(Bags(List({&key})))),
                          EVP_sha256());
     }},
    // Bags of other types, attributes of unknown types, one with two values of other shapes.
    {"CrlSecretAndUnknownBags",
     [] {
         const Identity& identity = Identity::Shared();
         // The complete encoding of a SEQUENCE holding the INTEGER 7. An INTEGER value, by
         // contrast, is given by its content alone, as the 05 below.
         const std::string sequence("\x30\x03\x02\x01\x07", 5);
         BagPointer leaf =
             With(Certificate(identity.Leaf()),
                  {LocalKeyId("\x01"),
                   {"1.3.6.1.4.1.99999.1", {Value(V_ASN1_UTF8STRING, "kept as it is")}},
                   {"1.3.6.1.4.1.99999.3", {Value(V_ASN1_INTEGER, "\x05"), Value(V_ASN1_SEQUENCE, sequence)}}});
         BagPointer issuer = Certificate(identity.Issuer());
         BagPointer crl = With(Crl(), {FriendlyName(Bmp("Issuer CRL"))});
         // The same attribute type as on the leaf, but as a PrintableString instead of a
         // UTF8String, so the copy has to keep the string's type as well as its text.
         BagPointer secret = With(Secret(), {{"1.3.6.1.4.1.99999.1", {Value(V_ASN1_PRINTABLESTRING, "secret")}}});
         BagPointer unknown = With(UnknownBag(), {FriendlyName(Bmp("Unknown"))});
         BagPointer key = With(ShroudedKey(identity.LeafKey()), {LocalKeyId("\x01")});
         return Container(Parts(EncryptedPart(Bags(List({&leaf, &issuer, &crl, &secret, &unknown})), Rc2Pbe),
                                PlainPart(Bags(List({&key})))),
                          EVP_sha1());
     }},
    // The second key and its certificate inside a safe contents bag, itself named.
    {"NestedSafeContents",
     [] {
         const Identity& identity = Identity::Shared();
         BagPointer leaf = With(Certificate(identity.Leaf()), {LocalKeyId("\x01")});
         BagPointer issuer = Certificate(identity.Issuer());
         BagPointer key = With(ShroudedKey(identity.LeafKey()), {LocalKeyId("\x01")});
         BagPointer secondKey = With(ShroudedKey(identity.SecondKey()), {LocalKeyId("\x02")});
         BagPointer second = With(Certificate(identity.SecondCertificate()), {LocalKeyId("\x02")});
         // The name goes on the outer bag, while the key and certificate inside keep their own
         // ids. Their depth is compared too, so flattening the bag would be noticed.
         BagPointer nested = With(Nested(Bags(List({&secondKey, &second}))), {FriendlyName(Bmp("Nested"))});
         return Container(
             Parts(EncryptedPart(Bags(List({&leaf, &issuer})), Rc2Pbe), PlainPart(Bags(List({&key, &nested})))),
             EVP_sha1());
     }},
    // A key in the clear, inside an encrypted part, before its certificate.
    {"KeyInTheClear",
     [] {
         const Identity& identity = Identity::Shared();
         // The copy is expected to hold this key as a pkcs8ShroudedKeyBag, the one change of bag
         // type that ExpectCarriedBagByBag allows.
         BagPointer key = With(ClearKey(identity.LeafKey()), {LocalKeyId("\x01"), FriendlyName(Bmp("Site"))});
         BagPointer leaf = With(Certificate(identity.Leaf()), {LocalKeyId("\x01"), FriendlyName(Bmp("Site"))});
         BagPointer issuer = Certificate(identity.Issuer());
         BagPointer second = Certificate(identity.SecondCertificate());
         return Container(Parts(EncryptedPart(Bags(List({&key, &leaf, &issuer})), TripleDesPbe),
                                PlainPart(Bags(List({&second})))),
                          EVP_sha256());
     }},
};

Bytes ContainerWithEnvelopedPart()
{
    const Identity& identity = Identity::Shared();
    BagPointer leaf = With(Certificate(identity.Leaf()), {LocalKeyId("\x01")});
    BagPointer key = With(ShroudedKey(identity.LeafKey()), {LocalKeyId("\x01")});
    std::vector<PartPointer> parts =
        Parts(EncryptedPart(Bags(List({&leaf})), Rc2Pbe), PlainPart(Bags(List({&key}))));
    const detail::OpenSslX509StackPointer recipients(Require(sk_X509_new_null(), "recipients"));
    // This stack is of the kind that frees its certificates, unlike the chain in
    // NamedLegacyContainer, so it gets a duplicate and not the shared leaf.
    Require(sk_X509_push(recipients.get(), Require(X509_dup(identity.Leaf()), "X509_dup")) > 0, "push recipient");
    const std::string secret = "only the leaf's key opens this";
    // The BIO reads the string in place, so the string must outlive it. Declared first, it is
    // destroyed last.
    const detail::OpenSslBioPointer content(
        Require(BIO_new_mem_buf(secret.data(), static_cast<int>(secret.size())), "BIO_new_mem_buf"));
    // PKCS7_BINARY keeps the content as it is, without translating line ends.
    parts.push_back(
        PartPointer(Require(PKCS7_encrypt(recipients.get(), content.get(), EVP_aes_256_cbc(), PKCS7_BINARY),
                            "PKCS7_encrypt")));
    // The MAC covers the enveloped part too, so the password still passes the integrity check
    // although it cannot open that part.
    return Container(std::move(parts), EVP_sha256());
}

void ExpectCarriedBagByBag(const Bytes& original, const Bytes& copy)
{
    const Pkcs12Summary before = SummarizePkcs12(original, Password);
    const Pkcs12Summary after = SummarizePkcs12(copy, Password);
    ASSERT_TRUE(before.opened) << before.problem;
    ASSERT_TRUE(after.opened) << after.problem;
    // The counts must agree before the loop, which uses one index for both files.
    ASSERT_EQ(before.parts.size(), after.parts.size());
    for (std::size_t i = 0; i < before.parts.size(); ++i)
    {
        // A plain part has to stay plain. Any other is expected as "encrypted PBES2 AES-256-CBC
        // hmacWithSHA256 salt 16 iterations 100000", whatever its scheme was.
        EXPECT_EQ(before.parts[i] == "data" ? "data" : "encrypted " + Written, after.parts[i]) << "part " << i;
    }
    ASSERT_EQ(before.bags.size(), after.bags.size());
    for (std::size_t i = 0; i < before.bags.size(); ++i)
    {
        const Pkcs12Summary::Bag& was = before.bags[i];
        const Pkcs12Summary::Bag& is = after.bags[i];
        SCOPED_TRACE("bag " + std::to_string(i) + " (" + was.type + ")");
        EXPECT_EQ(was.part, is.part);
        EXPECT_EQ(was.depth, is.depth);
        EXPECT_EQ(was.type == "keyBag" ? "pkcs8ShroudedKeyBag" : was.type, is.type);
        if (was.type != "safeContentsBag")
        {
            // A key that does not decrypt would compare "" with "".
            EXPECT_FALSE(was.value.empty());
        }
        EXPECT_EQ(was.value, is.value);
        EXPECT_EQ(was.attributes, is.attributes);
        // Asks for the type in the copy, not in the original, so a key that was in the clear is
        // checked as well.
        if (is.type == "pkcs8ShroudedKeyBag")
        {
            EXPECT_EQ(Written, is.protection);
        }
    }
}

} // namespace ConvertFixtures
