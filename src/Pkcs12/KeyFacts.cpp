/*
 * Gathers what the policies need to know of a key. Type and parameters come from the encoded
 * algorithm identifier, and only the group name needs the decoded key, so a key that OpenSSL
 * cannot decode still has its type and name. The facts borrow the key pointer, so its owner must
 * outlive their use of it.
 */
#include "Pkcs12/KeyFacts.h"

#include "Pkcs12/ObjectName.h"

#include <openssl/core_names.h>
#include <openssl/err.h>

#include <array>

namespace Torvex { namespace Pkcs12 {

namespace {

void Fill(KeyFacts& facts, const ASN1_OBJECT* type, const X509_ALGOR* algorithm, const EVP_PKEY* key)
{
    facts.type = OBJ_obj2nid(type);
    facts.typeName = ObjectName(type, "unknown key type");
    facts.key = key;
    int parameterType = V_ASN1_UNDEF;
    X509_ALGOR_get0(nullptr, &parameterType, nullptr, algorithm);
    // A named curve is encoded as an OBJECT IDENTIFIER, while a curve spelled out is a SEQUENCE.
    facts.explicitParameters = facts.type == NID_X9_62_id_ecPublicKey && parameterType == V_ASN1_SEQUENCE;
    if (key == nullptr)
    {
        return;
    }
    std::array<char, 80> name{};
    std::size_t length = 0;
    // The query fails for a key without a group, such as RSA; the mark lets the errors it queues
    // be dropped without touching earlier ones, and `group` stays empty.
    ERR_set_mark();
    if (EVP_PKEY_get_utf8_string_param(key, OSSL_PKEY_PARAM_GROUP_NAME, name.data(), name.size(), &length) == 1)
    {
        facts.group = name.data();
    }
    ERR_pop_to_mark();
}

} // namespace

KeyFacts KeyFacts::OfPrivateKey(const PKCS8_PRIV_KEY_INFO* keyInfo, const EVP_PKEY* key)
{
    KeyFacts facts;
    const ASN1_OBJECT* type = nullptr;
    const X509_ALGOR* algorithm = nullptr;
    if (keyInfo == nullptr || PKCS8_pkey_get0(&type, nullptr, nullptr, &algorithm, keyInfo) != 1)
    {
        // `type` stays NID_undef, so Fips1403Policy::JudgeKey answers NotKnown with this name.
        facts.typeName = "malformed key";
        return facts;
    }
    Fill(facts, type, algorithm, key);
    return facts;
}

KeyFacts KeyFacts::OfCertificate(const X509* certificate)
{
    KeyFacts facts;
    facts.use = Crypto::FipsAlgorithmUse::Certificate;
    const X509_PUBKEY* publicKey = X509_get_X509_PUBKEY(certificate);
    ASN1_OBJECT* type = nullptr;
    X509_ALGOR* algorithm = nullptr;
    if (publicKey == nullptr || X509_PUBKEY_get0_param(&type, nullptr, nullptr, &algorithm, publicKey) != 1)
    {
        facts.typeName = "malformed public key";
        return facts;
    }
    ERR_set_mark();
    // The certificate keeps ownership of this key; NULL, when it does not decode, is passed on to
    // Fill.
    const EVP_PKEY* key = X509_get0_pubkey(certificate);
    ERR_pop_to_mark();
    Fill(facts, type, algorithm, key);
    return facts;
}

std::string KeyFacts::Describe() const
{
    if (!group.empty())
    {
        return typeName + " (" + group + (explicitParameters ? ", explicit parameters" : "") + ")";
    }
    return explicitParameters ? typeName + " (explicit parameters)" : typeName;
}

}} // namespace Torvex::Pkcs12
