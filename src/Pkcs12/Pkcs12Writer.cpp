#include "Pkcs12/Pkcs12Writer.h"

#include "Pkcs12/Pkcs12Password.h"
#include "Pkcs12/Pkcs12Pbmac1.h"
#include "Core/ErrorInfo.h"
#include "Crypto/CryptographicException.h"
#include "Crypto/OpenSslError.h"
#include "Crypto/OpenSslMemoryBio.h"
#include "Crypto/OpenSslPointer.h"

#include <boost/system/error_code.hpp>

#include <openssl/err.h>
#include <openssl/pkcs12.h>

#include <cerrno>
#include <cstring>
#include <memory>

namespace Torvex { namespace Pkcs12 {

namespace {

namespace detail = Crypto::detail;

using AlgorithmPointer = detail::OpenSslAlgorithmPointer;
using PrivateKeyInfoPointer = detail::OpenSslPrivateKeyInfoPointer;
using SignaturePointer = detail::OpenSslPointer<X509_SIG, X509_SIG_free>;
using Pkcs12Pointer = detail::OpenSslPkcs12Pointer;
using BagStackPointer = detail::OpenSslSafeBagStackPointer;
using PartStackPointer = detail::OpenSslPkcs7StackPointer;

[[noreturn]] void Fail()
{
    Crypto::ThrowOpenSslError(TORVEX_THROW_LOCATION);
}

void Require(bool succeeded)
{
    if (!succeeded)
    {
        Fail();
    }
}

// The original key bag's friendlyName (a BMPString) and localKeyID (an OCTET STRING).
void CopyKeyAttributes(const STACK_OF(X509_ATTRIBUTE)* attributes, PKCS12_SAFEBAG* bag)
{
    for (int i = 0; i < sk_X509_ATTRIBUTE_num(attributes); ++i)
    {
        X509_ATTRIBUTE* attribute = sk_X509_ATTRIBUTE_value(attributes, i);
        const int nid = OBJ_obj2nid(X509_ATTRIBUTE_get0_object(attribute));
        const ASN1_TYPE* value = X509_ATTRIBUTE_get0_type(attribute, 0);
        const int wanted = nid == NID_friendlyName ? V_ASN1_BMPSTRING : nid == NID_localKeyID ? V_ASN1_OCTET_STRING : 0;
        if (value == nullptr || wanted == 0 || value->type != wanted)
        {
            continue;
        }
        const ASN1_STRING* text = value->value.asn1_string;
        Require(PKCS12_add1_attr_by_NID(bag, nid, wanted, ASN1_STRING_get0_data(text), ASN1_STRING_length(text)) == 1);
    }
}

PKCS12_SAFEBAG* MakeKeyBag(const Pkcs12Contents& contents, const char* password, int iterations)
{
    const PrivateKeyInfoPointer keyInfo(EVP_PKEY2PKCS8(contents.key.get()));
    Require(keyInfo != nullptr);
    AlgorithmPointer scheme(
        PKCS5_pbe2_set_iv(EVP_aes_256_cbc(), iterations, nullptr, Pkcs12Writer::SaltLength, nullptr,
                          NID_hmacWithSHA256));
    Require(scheme != nullptr);
    SignaturePointer shrouded(PKCS8_set0_pbe(password, -1, keyInfo.get(), scheme.get()));
    Require(shrouded != nullptr);
    scheme.release();
    PKCS12_SAFEBAG* bag = PKCS12_SAFEBAG_create0_pkcs8(shrouded.get());
    Require(bag != nullptr);
    shrouded.release();
    return bag;
}

void PushBag(STACK_OF(PKCS12_SAFEBAG)* bags, PKCS12_SAFEBAG* bag)
{
    if (sk_PKCS12_SAFEBAG_push(bags, bag) <= 0)
    {
        PKCS12_SAFEBAG_free(bag);
        Fail();
    }
}

void PushPart(STACK_OF(PKCS7)* parts, PKCS7* part)
{
    Require(part != nullptr);
    if (sk_PKCS7_push(parts, part) <= 0)
    {
        PKCS7_free(part);
        Fail();
    }
}

// The part of the certificates: the key's first, then the chain in its order, each with the
// local key id and friendly name it was read with.
PKCS7* MakeCertificatePart(const Pkcs12Contents& contents, const char* password, int iterations)
{
    STACK_OF(PKCS12_SAFEBAG)* raw = nullptr;
    const auto addCertificate = [&raw](X509* certificate) {
        const bool added = PKCS12_add_cert(&raw, certificate) != nullptr;
        return added;
    };
    bool added = addCertificate(contents.certificate.get());
    const BagStackPointer bags(raw);
    for (int i = 0; added && i < sk_X509_num(contents.chain.get()); ++i)
    {
        added = addCertificate(sk_X509_value(contents.chain.get(), i));
    }
    Require(added);
    return PKCS12_pack_p7encdata(NID_aes_256_cbc, password, -1, nullptr, Pkcs12Writer::SaltLength, iterations,
                                 bags.get());
}

} // namespace

Core::SimpleBuffer Pkcs12Writer::Write(const Pkcs12Contents& contents, const std::wstring& password,
                                          Crypto::FipsStandard target, int iterations)
{
    if (contents.key == nullptr || contents.certificate == nullptr)
    {
        throw Crypto::CryptographicException(TORVEX_THROW_LOCATION)
            << Core::TagErrorCode(boost::system::error_code(ENOENT, boost::system::generic_category()))
            << Core::TagOperatorReason(contents.key == nullptr ? "holds no private key" : "holds no certificate");
    }
    ERR_clear_error();
    const Pkcs12Password forms(password);
    // The empty password is written as the empty text, which the MAC and PBKDF2 both take.
    const char* text = forms.IsEmpty() ? "" : forms.Standard();

    const PartStackPointer parts(sk_PKCS7_new_null());
    Require(parts != nullptr);
    PushPart(parts.get(), MakeCertificatePart(contents, text, iterations));
    {
        const BagStackPointer keyBags(sk_PKCS12_SAFEBAG_new_null());
        Require(keyBags != nullptr);
        PKCS12_SAFEBAG* keyBag = MakeKeyBag(contents, text, iterations);
        PushBag(keyBags.get(), keyBag);
        CopyKeyAttributes(contents.keyAttributes.get(), keyBag);
        PushPart(parts.get(), PKCS12_pack_p7data(keyBags.get()));
    }
    const Pkcs12Pointer container(PKCS12_add_safes(parts.get(), 0));
    Require(container != nullptr);
    if (target == Crypto::FipsStandard::Fips1403)
    {
        // A FIPS 140-3 module has no PKCS#12 key derivation: the MAC's key comes from PBKDF2.
        Pkcs12Pbmac1::Set(container.get(), text, static_cast<int>(std::strlen(text)), iterations, SaltLength,
                          EVP_sha256());
    }
    else
    {
        Require(PKCS12_set_mac(container.get(), text, -1, nullptr, SaltLength, iterations, EVP_sha256()) == 1);
    }

    const detail::OpenSslBioPointer sink = detail::MakeMemorySink();
    Require(sink != nullptr && i2d_PKCS12_bio(sink.get(), container.get()) == 1);
    return detail::CopyMemorySink(sink.get());
}

}} // namespace Torvex::Pkcs12
