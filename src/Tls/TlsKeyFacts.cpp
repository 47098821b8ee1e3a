/*
 * Reads the kind, size and curve of an OpenSSL key into a plain struct and renders that struct as
 * text. Of() fills the fields with the help of two local functions; Describe() works from the
 * fields alone, so it no longer needs the key.
 */
#include "Tls/TlsKeyFacts.h"

#include <openssl/ec.h>
#include <openssl/err.h>
#include <openssl/objects.h>

#include <array>

namespace Torvex { namespace Tls {

namespace {

TlsKeyKind KindOf(int baseId)
{
    switch (baseId)
    {
    case EVP_PKEY_RSA:
        return TlsKeyKind::Rsa;
    case EVP_PKEY_RSA_PSS:
        return TlsKeyKind::RsaPss;
    case EVP_PKEY_DSA:
        return TlsKeyKind::Dsa;
    case EVP_PKEY_EC:
        return TlsKeyKind::Ec;
    case EVP_PKEY_ED25519:
        return TlsKeyKind::Ed25519;
    case EVP_PKEY_ED448:
        return TlsKeyKind::Ed448;
    default:
        return TlsKeyKind::Other;
    }
}

int CurveOf(const EVP_PKEY* key)
{
    std::array<char, 80> name{};
    std::size_t length = 0;
    // A key without a curve OpenSSL can name is no error of the caller's: the queue stays as it was.
    ERR_set_mark();
    const int found = EVP_PKEY_get_group_name(key, name.data(), name.size(), &length);
    ERR_pop_to_mark();
    if (found != 1)
    {
        return NID_undef;
    }
    // OBJ_sn2nid knows short names such as "prime256v1"; a NIST name such as "P-256" needs the
    // second lookup, which gives NID_undef when it does not know the name either.
    const int nid = OBJ_sn2nid(name.data());
    return nid != NID_undef ? nid : EC_curve_nist2nid(name.data());
}

} // namespace

TlsKeyFacts TlsKeyFacts::Of(const EVP_PKEY* key)
{
    TlsKeyFacts facts;
    if (key == nullptr)
    {
        return facts;
    }
    const int baseId = EVP_PKEY_get_base_id(key);
    facts.kind = KindOf(baseId);
    facts.bits = EVP_PKEY_get_bits(key);
    if (facts.kind == TlsKeyKind::Ec)
    {
        facts.curve = CurveOf(key);
    }
    // A key type without a NID gets its name from the key itself. The null check below is needed
    // because a std::string must not be built from a null pointer.
    const char* type = baseId != NID_undef ? OBJ_nid2sn(baseId) : EVP_PKEY_get0_type_name(key);
    facts.typeName = type != nullptr ? type : "unknown";
    return facts;
}

std::string TlsKeyFacts::Describe() const
{
    switch (kind)
    {
    case TlsKeyKind::Rsa:
        return "RSA, " + std::to_string(bits) + " bits";
    case TlsKeyKind::RsaPss:
        return "RSA-PSS, " + std::to_string(bits) + " bits";
    case TlsKeyKind::Dsa:
        return "DSA, " + std::to_string(bits) + " bits";
    case TlsKeyKind::Ec:
    {
        if (curve == NID_undef)
        {
            return "EC, unnamed curve of " + std::to_string(bits) + " bits";
        }
        // Only NIST curves have a name here: prime256v1 gives "P-256", while secp256k1 gives null
        // and is shown by its short name.
        const char* nist = EC_curve_nid2nist(curve);
        return std::string("EC, curve ") + (nist != nullptr ? nist : OBJ_nid2sn(curve));
    }
    case TlsKeyKind::Ed25519:
        return "Ed25519";
    case TlsKeyKind::Ed448:
        return "Ed448";
    case TlsKeyKind::Other:
        break;
    }
    return typeName + ", " + std::to_string(bits) + " bits";
}

}} // namespace Torvex::Tls
