/*
 * Reads a PKCS#12 container with a password and reduces it to strings that can be compared.
 * SummarizePkcs12 decodes the container and checks its MAC, then walks the parts of the
 * authenticated safe in order. For each readable part, ReadBags collects the certificates and the
 * first key, and ListBags then records every bag, nested ones included. All of them append to one
 * Pkcs12Summary, so a failure midway returns what was gathered so far, with problem set and opened
 * still false.
 */
#include "Pkcs12Summary.h"

#include "Crypto/OpenSslManager.h"
#include "Crypto/OpenSslPointer.h"
#include "Pkcs12/Pkcs12Pbmac1.h"
#include "Pkcs12/ProtectionAlgorithm.h"

#include <openssl/pkcs12.h>
#include <openssl/x509.h>

#include <algorithm>

namespace {

namespace detail = Torvex::Crypto::detail;

// Writes two lowercase digits a byte, high half first: the byte 0x3F gives "3f". A length of 0
// gives "" without reading data.
std::string Hex(const unsigned char* data, int length)
{
    static const char digits[] = "0123456789abcdef";
    std::string text;
    for (int i = 0; i < length; ++i)
    {
        text += digits[data[i] >> 4];
        text += digits[data[i] & 15];
    }
    return text;
}

// Given a null output pointer, the i2d functions allocate the buffer themselves, so it is copied
// and then released with OPENSSL_free. A failed encoding has a length of 0 or less and gives "".
// The result is binary and may hold zero bytes.
template <class T, int (*Encode)(const T*, unsigned char**)>
std::string Der(const T* object)
{
    unsigned char* der = nullptr;
    const int length = Encode(object, &der);
    std::string bytes = length > 0 ? std::string(reinterpret_cast<char*>(der), static_cast<std::size_t>(length)) : "";
    OPENSSL_free(der);
    return bytes;
}

// Both names are written even when absent, so a bag with neither gives
// "friendlyName=;localKeyID=;". A BMPString (type 30) friendlyName of "A" gives
// "friendlyName=30:0041;". Booleans, nulls and object identifiers are left out because their
// values are not stored as an ASN1_STRING, which the hex step reads.
std::string Attributes(const PKCS12_SAFEBAG* bag)
{
    std::string text;
    for (const int nid : {NID_friendlyName, NID_localKeyID})
    {
        const ASN1_TYPE* value = PKCS12_SAFEBAG_get0_attr(bag, nid);
        text += std::string(OBJ_nid2sn(nid)) + "=";
        if (value != nullptr && value->type != V_ASN1_BOOLEAN && value->type != V_ASN1_NULL &&
            value->type != V_ASN1_OBJECT)
        {
            text += std::to_string(value->type) + ":" +
                    Hex(ASN1_STRING_get0_data(value->value.asn1_string), ASN1_STRING_length(value->value.asn1_string));
        }
        text += ";";
    }
    return text;
}

// PBES2 names neither its cipher nor its key derivation in its own identifier, so its parameters
// are unpacked, and then the PBKDF2 parameters nested inside them. Any other scheme is described
// by its short name alone.
std::string Describe(const X509_ALGOR* algorithm)
{
    const int nid = OBJ_obj2nid(algorithm->algorithm);
    if (nid != NID_pbes2)
    {
        return OBJ_nid2sn(nid);
    }
    const detail::OpenSslPbes2ParametersPointer pbes2(
        static_cast<PBE2PARAM*>(ASN1_TYPE_unpack_sequence(ASN1_ITEM_rptr(PBE2PARAM), algorithm->parameter)));
    if (pbes2 == nullptr)
    {
        return "PBES2 (undecodable)";
    }
    const detail::OpenSslPbkdf2ParametersPointer pbkdf2(
        static_cast<PBKDF2PARAM*>(ASN1_TYPE_unpack_sequence(ASN1_ITEM_rptr(PBKDF2PARAM), pbes2->keyfunc->parameter)));
    // The salt is a choice of types, and just the octet string form has the length that is read
    // below.
    if (pbkdf2 == nullptr || pbkdf2->salt->type != V_ASN1_OCTET_STRING)
    {
        return "PBES2 (no PBKDF2)";
    }
    // DER omits a field that has its default value, so an absent PRF means HMAC with SHA-1.
    const int prf = pbkdf2->prf == nullptr ? NID_hmacWithSHA1 : OBJ_obj2nid(pbkdf2->prf->algorithm);
    return std::string("PBES2 ") + OBJ_nid2sn(OBJ_obj2nid(pbes2->encryption->algorithm)) + " " + OBJ_nid2sn(prf) +
           " salt " + std::to_string(pbkdf2->salt->value.octet_string->length) + " iterations " +
           std::to_string(ASN1_INTEGER_get(pbkdf2->iter));
}

// A bag without attributes has a null stack, whose count is -1, so the loop does not run and the
// list is empty.
std::vector<std::string> AttributeEncodings(const PKCS12_SAFEBAG* bag)
{
    std::vector<std::string> encodings;
    const STACK_OF(X509_ATTRIBUTE)* attributes = PKCS12_SAFEBAG_get0_attrs(bag);
    for (int i = 0; i < sk_X509_ATTRIBUTE_num(attributes); ++i)
    {
        encodings.push_back(Der<X509_ATTRIBUTE, i2d_X509_ATTRIBUTE>(sk_X509_ATTRIBUTE_value(attributes, i)));
    }
    std::sort(encodings.begin(), encodings.end());
    return encodings;
}

// A key bag's key, decrypted with the password for a shrouded one; "" when it does not decrypt.
std::string KeyEncoding(const PKCS12_SAFEBAG* bag, const char* password)
{
    if (PKCS12_SAFEBAG_get_nid(bag) == NID_keyBag)
    {
        return Der<PKCS8_PRIV_KEY_INFO, i2d_PKCS8_PRIV_KEY_INFO>(PKCS12_SAFEBAG_get0_p8inf(bag));
    }
    // The length -1 makes OpenSSL measure the password up to its terminating zero.
    const detail::OpenSslPrivateKeyInfoPointer key(PKCS12_decrypt_skey(bag, password, -1));
    return key != nullptr ? Der<PKCS8_PRIV_KEY_INFO, i2d_PKCS8_PRIV_KEY_INFO>(key.get()) : "";
}

// Walks the bags depth first, keeping the part number and adding 1 to the depth at each nesting. A
// certificate bag followed by a safe contents bag that holds a key bag is listed with depths 0, 0
// and 1.
void ListBags(const STACK_OF(PKCS12_SAFEBAG)* bags, int part, int depth, const char* password, Pkcs12Summary& summary)
{
    for (int i = 0; i < sk_PKCS12_SAFEBAG_num(bags); ++i)
    {
        const PKCS12_SAFEBAG* bag = sk_PKCS12_SAFEBAG_value(bags, i);
        Pkcs12Summary::Bag listed;
        listed.part = part;
        listed.depth = depth;
        listed.type = OBJ_nid2sn(PKCS12_SAFEBAG_get_nid(bag));
        listed.attributes = AttributeEncodings(bag);
        switch (PKCS12_SAFEBAG_get_nid(bag))
        {
        case NID_keyBag:
        case NID_pkcs8ShroudedKeyBag:
            listed.value = KeyEncoding(bag, password);
            if (PKCS12_SAFEBAG_get_nid(bag) == NID_pkcs8ShroudedKeyBag)
            {
                const X509_ALGOR* algorithm = nullptr;
                X509_SIG_get0(PKCS12_SAFEBAG_get0_pkcs8(bag), &algorithm, nullptr);
                listed.protection = Describe(algorithm);
            }
            break;
        case NID_safeContentsBag:
            break;
        default:
            // This encodes the whole bag, attributes included, not just its contents.
            listed.value = Der<PKCS12_SAFEBAG, i2d_PKCS12_SAFEBAG>(bag);
            break;
        }
        // Added before the recursion below, so that nested bags come right after the bag that
        // holds them.
        summary.bags.push_back(listed);
        if (PKCS12_SAFEBAG_get_nid(bag) == NID_safeContentsBag)
        {
            ListBags(PKCS12_SAFEBAG_get0_safes(bag), part, depth + 1, password, summary);
        }
    }
}

// Returns false as soon as a certificate, or the key it is looking for, cannot be read. Bags of
// other types are skipped, and safe contents bags are not entered: what they hold shows up through
// ListBags alone.
bool ReadBags(const STACK_OF(PKCS12_SAFEBAG)* bags, const char* password, Pkcs12Summary& summary)
{
    for (int i = 0; i < sk_PKCS12_SAFEBAG_num(bags); ++i)
    {
        const PKCS12_SAFEBAG* bag = sk_PKCS12_SAFEBAG_value(bags, i);
        switch (PKCS12_SAFEBAG_get_nid(bag))
        {
        case NID_certBag:
        {
            // The call returns a new certificate, which the pointer frees; it returns null for a
            // certificate bag that holds something other than X.509, and that fails the whole
            // part.
            const detail::OpenSslX509Pointer certificate(PKCS12_SAFEBAG_get1_cert(bag));
            if (certificate == nullptr)
            {
                return false;
            }
            summary.certificates.push_back(Der<X509, i2d_X509>(certificate.get()));
            summary.certificateAttributes.push_back(Attributes(bag));
            break;
        }
        case NID_keyBag:
        case NID_pkcs8ShroudedKeyBag:
        {
            // A filled publicKey doubles as the mark that a key was found, across parts too. Later
            // keys add nothing here, not even to encryptions. The break leaves the switch, and the
            // loop goes on.
            if (!summary.publicKey.empty())
            {
                break;
            }
            // Declared outside the if below because info may point to the key it owns, which must
            // live until EVP_PKCS82PKEY has read it. For a plain key bag info points into the bag
            // instead, and this stays empty.
            detail::OpenSslPrivateKeyInfoPointer decrypted;
            const PKCS8_PRIV_KEY_INFO* info = PKCS12_SAFEBAG_get0_p8inf(bag);
            if (PKCS12_SAFEBAG_get_nid(bag) == NID_pkcs8ShroudedKeyBag)
            {
                const X509_ALGOR* algorithm = nullptr;
                X509_SIG_get0(PKCS12_SAFEBAG_get0_pkcs8(bag), &algorithm, nullptr);
                // Recorded before decrypting, so the scheme is known even when the key does not
                // open.
                summary.encryptions.push_back(Describe(algorithm));
                decrypted.reset(PKCS12_decrypt_skey(bag, password, -1));
                info = decrypted.get();
            }
            const detail::OpenSslEvpPKeyPointer key(info != nullptr ? EVP_PKCS82PKEY(info) : nullptr);
            if (key == nullptr)
            {
                return false;
            }
            summary.publicKey = Der<EVP_PKEY, i2d_PUBKEY>(key.get());
            summary.keyAttributes = Attributes(bag);
            break;
        }
        default:
            break;
        }
    }
    return true;
}

} // namespace

Pkcs12Summary SummarizePkcs12(const std::vector<std::uint8_t>& der, const std::string& password)
{
    // OpenSSL 3 keeps RC2, RC4 and single DES in its legacy provider; parts and keys that use them
    // would not decrypt without it.
    Torvex::Crypto::OpenSslManager::Instance().LoadLegacyProvider();
    Pkcs12Summary summary;
    // d2i_PKCS12 moves the pointer it is given past what it read, so it gets a copy.
    const unsigned char* cursor = der.data();
    const detail::OpenSslPkcs12Pointer container(d2i_PKCS12(nullptr, &cursor, static_cast<long>(der.size())));
    if (container == nullptr)
    {
        summary.problem = "not PKCS#12";
        return summary;
    }
    using Torvex::Pkcs12::Pkcs12Pbmac1;
    using Torvex::Pkcs12::ProtectionAlgorithm;
    // OpenSSL 3.0 has no PBMAC1: that MAC is verified by our own code.
    const ProtectionAlgorithm mac = ProtectionAlgorithm::DecodeMac(container.get());
    const bool pbmac1 = mac.kind == ProtectionAlgorithm::Kind::Pbmac1;
    const bool verified = pbmac1 ? Pkcs12Pbmac1::Verify(container.get(), der.data(), static_cast<long>(der.size()),
                                                        mac, password.c_str(), static_cast<int>(password.size()))
                                 : PKCS12_verify_mac(container.get(), password.c_str(), -1) == 1;
    // Checked before any part is opened, so a wrong password is reported here and not as a part
    // that cannot be read.
    if (!verified)
    {
        summary.problem = "the MAC does not verify";
        return summary;
    }
    summary.mac = mac.Describe() + " salt " + std::to_string(mac.salt.size()) + " iterations " +
                  std::to_string(mac.iterations);

    const detail::OpenSslPkcs7StackPointer parts(PKCS12_unpack_authsafes(container.get()));
    for (int i = 0; parts != nullptr && i < sk_PKCS7_num(parts.get()); ++i)
    {
        PKCS7* part = sk_PKCS7_value(parts.get(), i);
        detail::OpenSslSafeBagStackPointer bags;
        const int type = OBJ_obj2nid(part->type);
        if (type == NID_pkcs7_data)
        {
            summary.parts.push_back("data");
            bags.reset(PKCS12_unpack_p7data(part));
        }
        else if (type == NID_pkcs7_encrypted)
        {
            // Described before unpacking, so parts and encryptions name the scheme even if
            // decryption fails.
            const std::string encryption = Describe(part->d.encrypted->enc_data->algorithm);
            summary.parts.push_back("encrypted " + encryption);
            summary.encryptions.push_back(encryption);
            bags.reset(PKCS12_unpack_p7encdata(part, password.c_str(), -1));
        }
        else
        {
            summary.parts.push_back(OBJ_nid2sn(type));
            // Another content type is noted by name and is no failure. It still uses up an index,
            // so Bag::part keeps matching the position in parts.
            continue;
        }
        if (bags == nullptr || !ReadBags(bags.get(), password.c_str(), summary))
        {
            summary.problem = "a part cannot be read";
            return summary;
        }
        ListBags(bags.get(), i, 0, password.c_str(), summary);
    }
    // Reached once every part has been handled, so opened is never true together with a problem.
    summary.opened = parts != nullptr;
    return summary;
}
