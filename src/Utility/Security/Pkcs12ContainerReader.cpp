#include "Utility/Security/Pkcs12ContainerReader.h"

#include "Utility/Security/FipsMode.h"
#include "Utility/Security/OpenSslError.h"
#include "Utility/Security/OpenSslManager.h"
#include "Utility/Security/OpenSslMemoryBio.h"
#include "Utility/Security/OpenSslPointer.h"
#include "Utility/Security/Pkcs12IterationBudget.h"
#include "Utility/Security/Pkcs12Password.h"
#include "Utility/Security/Pkcs12Pbmac1.h"

#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/objects.h>
#include <openssl/pkcs7.h>
#include <openssl/x509.h>

#include <array>
#include <memory>

namespace Torvex { namespace Utility { namespace Security {

namespace {

using detail::OpenSslPkcs7StackPointer;
using detail::OpenSslPrivateKeyInfoPointer;
using detail::OpenSslSafeBagStackPointer;

// Tries the candidate passwords in order and keeps the errors of the failed tries only when
// none verifies.
class MacVerifier
{
public:
    explicit MacVerifier(PKCS12* verifiedContainer) : container(verifiedContainer) { ERR_set_mark(); }

    ~MacVerifier()
    {
        if (verified)
        {
            ERR_pop_to_mark();
        }
        else
        {
            ERR_clear_last_mark();
        }
    }

    bool Try(const char* password, int length)
    {
        verified = PKCS12_verify_mac(container, password, length) == 1;
        return verified;
    }

private:
    PKCS12* container;
    bool verified = false;
};

bool IsPkcs12KeyDerivation(int schemeNid)
{
    switch (schemeNid)
    {
    case NID_pbe_WithSHA1And128BitRC4:
    case NID_pbe_WithSHA1And40BitRC4:
    case NID_pbe_WithSHA1And3_Key_TripleDES_CBC:
    case NID_pbe_WithSHA1And2_Key_TripleDES_CBC:
    case NID_pbe_WithSHA1And128BitRC2_CBC:
    case NID_pbe_WithSHA1And40BitRC2_CBC:
        return true;
    default:
        return false;
    }
}

// The password as each encrypted part gets it once the MAC has picked a form. The PKCS#12 key
// derivation turns the text into a BMPString, as the MAC does, so it gets the picked form; PBKDF2
// and the PKCS#5 v1.5 schemes take the password's bytes as they are, always the UTF-8 text.
struct SelectedPassword
{
    const char* pkcs12Form = nullptr;
    const char* bytes = nullptr;

    const char* For(const X509_ALGOR* algorithm) const
    {
        return algorithm != nullptr && IsPkcs12KeyDerivation(OBJ_obj2nid(algorithm->algorithm)) ? pkcs12Form : bytes;
    }
};

SelectedPassword LegacyForm(const Pkcs12Password& password)
{
    return SelectedPassword{password.Legacy(), password.Standard()};
}

// The password that verifies the MAC, in the order no password, empty password for an empty
// one, else the standard form, then the legacy form.
bool SelectPassword(PKCS12* container, const Pkcs12Password& password, SelectedPassword& selected)
{
    MacVerifier verifier(container);
    if (password.IsEmpty())
    {
        selected = SelectedPassword{};
        if (verifier.Try(nullptr, 0))
        {
            return true;
        }
        selected = SelectedPassword{"", ""};
        return verifier.Try("", 0);
    }
    selected = SelectedPassword{password.Standard(), password.Standard()};
    if (verifier.Try(password.Standard(), -1))
    {
        return true;
    }
    selected = LegacyForm(password);
    return password.Legacy() != nullptr && verifier.Try(password.Legacy(), -1);
}

bool CheckMac(PKCS12* container)
{
    if (!PKCS12_mac_present(container))
    {
        ERR_raise(ERR_LIB_PKCS12, PKCS12_R_MAC_ABSENT);
        return false;
    }
    const X509_ALGOR* algorithm = nullptr;
    PKCS12_get0_mac(nullptr, &algorithm, nullptr, nullptr, container);
    const ASN1_OBJECT* digest = nullptr;
    X509_ALGOR_get0(&digest, nullptr, nullptr, algorithm);
    const int nid = OBJ_obj2nid(digest);
    if (nid == NID_undef && FipsMode::IsEnabled())
    {
        // A digest OpenSSL has no name for: its number is all that can name it.
        std::array<char, 96> text{};
        if (digest != nullptr && OBJ_obj2txt(text.data(), static_cast<int>(text.size()), digest, 1) > 0)
        {
            ERR_raise_data(ERR_LIB_PKCS12, PKCS12_R_UNKNOWN_DIGEST_ALGORITHM, "algorithm: %s", text.data());
            return false;
        }
    }
    return FipsMode::CheckMacDigest(nid);
}

// Key types that OpenSSL 1.0.2 could decode.
bool CheckKeyType(const PKCS8_PRIV_KEY_INFO* keyInfo)
{
    const ASN1_OBJECT* type = nullptr;
    if (PKCS8_pkey_get0(&type, nullptr, nullptr, nullptr, keyInfo) != 1)
    {
        ERR_raise(ERR_LIB_EVP, EVP_R_DECODE_ERROR);
        return false;
    }
    switch (OBJ_obj2nid(type))
    {
    case NID_rsaEncryption:
    case NID_rsa:
    case NID_dsa:
    case NID_dsa_2:
    case NID_dhKeyAgreement:
    case NID_dhpublicnumber:
    case NID_X9_62_id_ecPublicKey:
        return true;
    default:
        break;
    }
    std::array<char, 96> name{};
    OBJ_obj2txt(name.data(), static_cast<int>(name.size()), type, 0);
    ERR_raise_data(ERR_LIB_EVP, EVP_R_UNSUPPORTED_PRIVATE_KEY_ALGORITHM, "algorithm: %s", name.data());
    return false;
}

bool IsFips1403()
{
    return FipsMode::IsEnabled() && FipsMode::Standard() == FipsStandard::Fips1403;
}

// The first key with a copy of its bag's attributes.
bool TakeKey(const PKCS12_SAFEBAG* bag, const PKCS8_PRIV_KEY_INFO* keyInfo, Pkcs12Contents& contents)
{
    if (!(IsFips1403() ? FipsMode::CheckPrivateKey(keyInfo) : CheckKeyType(keyInfo)))
    {
        return false;
    }
    contents.key.reset(EVP_PKCS82PKEY(keyInfo));
    if (contents.key == nullptr || !FipsMode::CheckKeyCurve(contents.key.get()))
    {
        return false;
    }
    const STACK_OF(X509_ATTRIBUTE)* attributes = PKCS12_SAFEBAG_get0_attrs(bag);
    if (attributes != nullptr)
    {
        contents.keyAttributes.reset(sk_X509_ATTRIBUTE_deep_copy(attributes, X509_ATTRIBUTE_dup, X509_ATTRIBUTE_free));
        return contents.keyAttributes != nullptr;
    }
    return true;
}

// 1.0.2 took these attributes' values as pointers whatever their type: a BOOLEAN's true value
// became one, and the read crashed.
bool CheckCertificateAttributes(const PKCS12_SAFEBAG* bag)
{
    if (!FipsMode::IsEnabled() || IsFips1403())
    {
        return true;
    }
    for (const int nid : {NID_localKeyID, NID_friendlyName})
    {
        const ASN1_TYPE* value = PKCS12_SAFEBAG_get0_attr(bag, nid);
        if (value != nullptr && value->type == V_ASN1_BOOLEAN && value->value.boolean != 0)
        {
            FipsMode::QueueBooleanAttribute(nid);
            return false;
        }
    }
    return true;
}

// In FIPS mode, PBES2 with the absent password that verified the MAC: 1.0.2's PBKDF2 then got no
// key. The PKCS#12 schemes derive from an absent password as from an empty one.
bool CheckPasswordPresent(const X509_ALGOR* algorithm, const char* password)
{
    if (!FipsMode::IsEnabled() || IsFips1403() || password != nullptr || algorithm == nullptr ||
        OBJ_obj2nid(algorithm->algorithm) != NID_pbes2)
    {
        return true;
    }
    FipsMode::QueueAbsentPassword();
    return false;
}

// The certificate with the bag's local key id and friendly name, as the library's own parser
// keeps them.
bool TakeCertificate(const PKCS12_SAFEBAG* bag, STACK_OF(X509)* certificates)
{
    detail::OpenSslX509Pointer certificate(PKCS12_SAFEBAG_get1_cert(bag));
    if (certificate == nullptr || !CheckCertificateAttributes(bag))
    {
        return false;
    }
    const ASN1_TYPE* keyId = PKCS12_SAFEBAG_get0_attr(bag, NID_localKeyID);
    if (keyId != nullptr && keyId->type == V_ASN1_OCTET_STRING &&
        !X509_keyid_set1(certificate.get(), keyId->value.octet_string->data, keyId->value.octet_string->length))
    {
        return false;
    }
    const ASN1_TYPE* name = PKCS12_SAFEBAG_get0_attr(bag, NID_friendlyName);
    if (name != nullptr && name->type == V_ASN1_BMPSTRING)
    {
        unsigned char* text = nullptr;
        const int length = ASN1_STRING_to_UTF8(&text, name->value.bmpstring);
        if (length >= 0)
        {
            const detail::OpenSslMemoryPointer owned(text);
            if (!X509_alias_set1(certificate.get(), text, length))
            {
                return false;
            }
        }
    }
    if (!sk_X509_push(certificates, certificate.get()))
    {
        return false;
    }
    certificate.release();
    return true;
}

bool ParseBags(const STACK_OF(PKCS12_SAFEBAG)* bags, const SelectedPassword& password, Pkcs12Contents& contents,
               STACK_OF(X509)* certificates);

bool ParseBag(const PKCS12_SAFEBAG* bag, const SelectedPassword& password, Pkcs12Contents& contents,
              STACK_OF(X509)* certificates)
{
    const detail::OpenSslEvpPKeyPointer& key = contents.key;
    switch (PKCS12_SAFEBAG_get_nid(bag))
    {
    case NID_keyBag:
        // Only the first key counts; later key bags are not looked at.
        return key != nullptr || TakeKey(bag, PKCS12_SAFEBAG_get0_p8inf(bag), contents);
    case NID_pkcs8ShroudedKeyBag:
    {
        if (key != nullptr)
        {
            return true;
        }
        const X509_ALGOR* algorithm = nullptr;
        X509_SIG_get0(PKCS12_SAFEBAG_get0_pkcs8(bag), &algorithm, nullptr);
        if (!FipsMode::CheckPasswordBasedEncryption(algorithm, FipsAlgorithmUse::KeyBagEncryption) ||
            !CheckPasswordPresent(algorithm, password.For(algorithm)))
        {
            return false;
        }
        const OpenSslPrivateKeyInfoPointer keyInfo(PKCS12_decrypt_skey(bag, password.For(algorithm), -1));
        return keyInfo != nullptr && TakeKey(bag, keyInfo.get(), contents);
    }
    case NID_certBag:
        return PKCS12_SAFEBAG_get_bag_nid(bag) != NID_x509Certificate || TakeCertificate(bag, certificates);
    case NID_safeContentsBag:
        return ParseBags(PKCS12_SAFEBAG_get0_safes(bag), password, contents, certificates);
    default:
        return true;
    }
}

bool ParseBags(const STACK_OF(PKCS12_SAFEBAG)* bags, const SelectedPassword& password, Pkcs12Contents& contents,
               STACK_OF(X509)* certificates)
{
    for (int i = 0; i < sk_PKCS12_SAFEBAG_num(bags); ++i)
    {
        if (!ParseBag(sk_PKCS12_SAFEBAG_value(bags, i), password, contents, certificates))
        {
            return false;
        }
    }
    return true;
}

// Each part of the authenticated safe in file order: an encrypted part's algorithm is checked
// before it is decrypted; parts of other types are skipped.
bool ParseAuthenticatedSafe(PKCS12* container, const SelectedPassword& password, Pkcs12IterationBudget& budget,
                            Pkcs12Contents& contents, STACK_OF(X509)* certificates)
{
    const OpenSslPkcs7StackPointer parts(PKCS12_unpack_authsafes(container));
    if (parts == nullptr)
    {
        return false;
    }
    for (int i = 0; i < sk_PKCS7_num(parts.get()); ++i)
    {
        PKCS7* part = sk_PKCS7_value(parts.get(), i);
        OpenSslSafeBagStackPointer bags;
        switch (OBJ_obj2nid(part->type))
        {
        case NID_pkcs7_data:
            bags.reset(PKCS12_unpack_p7data(part));
            break;
        case NID_pkcs7_encrypted:
        {
            if (part->d.encrypted == nullptr || part->d.encrypted->enc_data == nullptr)
            {
                ERR_raise(ERR_LIB_PKCS12, PKCS12_R_DECODE_ERROR);
                return false;
            }
            const X509_ALGOR* algorithm = part->d.encrypted->enc_data->algorithm;
            if (!FipsMode::CheckPasswordBasedEncryption(algorithm, FipsAlgorithmUse::CertificateBagEncryption) ||
                !CheckPasswordPresent(algorithm, password.For(algorithm)))
            {
                return false;
            }
            bags.reset(PKCS12_unpack_p7encdata(part, password.For(algorithm), -1));
            // Its key bags were out of sight until now: charged before any is decrypted.
            if (bags != nullptr)
            {
                budget.ChargeBags(bags.get());
            }
            break;
        }
        default:
            continue;
        }
        if (bags == nullptr || !ParseBags(bags.get(), password, contents, certificates))
        {
            return false;
        }
    }
    return true;
}

// The certificate that matches the key, the others in file order as the chain.
bool SortCertificates(detail::OpenSslX509StackPointer certificates, Pkcs12Contents& contents)
{
    while (sk_X509_num(certificates.get()) > 0)
    {
        detail::OpenSslX509Pointer certificate(sk_X509_shift(certificates.get()));
        if (contents.key != nullptr && contents.certificate == nullptr)
        {
            ERR_set_mark();
            const bool matches = X509_check_private_key(certificate.get(), contents.key.get()) == 1;
            ERR_pop_to_mark();
            if (matches)
            {
                contents.certificate = std::move(certificate);
                continue;
            }
        }
        if (contents.chain == nullptr)
        {
            contents.chain.reset(sk_X509_new_null());
            if (contents.chain == nullptr)
            {
                return false;
            }
        }
        if (!sk_X509_push(contents.chain.get(), certificate.get()))
        {
            return false;
        }
        certificate.release();
    }
    return true;
}

// The bags, once the MAC has verified with `password`.
bool ReadContents(PKCS12* container, const SelectedPassword& password, Pkcs12IterationBudget& budget,
                  Pkcs12Contents& contents)
{
    detail::OpenSslX509StackPointer certificates(sk_X509_new_null());
    if (certificates == nullptr ||
        !ParseAuthenticatedSafe(container, password, budget, contents, certificates.get()))
    {
        ERR_raise(ERR_LIB_PKCS12, PKCS12_R_PARSE_ERROR);
        return false;
    }
    return SortCertificates(std::move(certificates), contents);
}

bool ReadInFipsMode(PKCS12* container, const Pkcs12Password& password, Pkcs12Contents& contents)
{
    SelectedPassword selected;
    Pkcs12IterationBudget budget;
    if (!CheckMac(container))
    {
        ERR_raise(ERR_LIB_PKCS12, PKCS12_R_MAC_VERIFY_FAILURE);
        return false;
    }
    budget.ChargeVisible(container);
    if (!SelectPassword(container, password, selected))
    {
        ERR_raise(ERR_LIB_PKCS12, PKCS12_R_MAC_VERIFY_FAILURE);
        return false;
    }
    return ReadContents(container, selected, budget, contents);
}

// What PKCS12_parse does, walked here so that every key derivation is charged first: the MAC
// picks the password (an empty one without a MAC is no password), then the parts are read.
bool ReadAsOpenSsl(PKCS12* container, const Pkcs12Password& password, Pkcs12Contents& contents)
{
    Pkcs12IterationBudget budget;
    budget.ChargeVisible(container);
    SelectedPassword selected;
    if (!PKCS12_mac_present(container))
    {
        if (!password.IsEmpty())
        {
            ERR_raise(ERR_LIB_PKCS12, PKCS12_R_MAC_ABSENT);
            ERR_raise(ERR_LIB_PKCS12, PKCS12_R_MAC_VERIFY_FAILURE);
            return false;
        }
    }
    else if (!SelectPassword(container, password, selected))
    {
        ERR_raise(ERR_LIB_PKCS12, PKCS12_R_MAC_VERIFY_FAILURE);
        return false;
    }
    return ReadContents(container, selected, budget, contents);
}

// The PBMAC1 MAC, verified here because OpenSSL 3.0 cannot: no password, then the empty one for
// an empty password, else the UTF-8 bytes (PBKDF2 takes them as they are, so there is no legacy
// form to try).
bool SelectPbmac1Password(PKCS12* container, const Pkcs12Password& password, SelectedPassword& selected)
{
    ERR_set_mark();
    bool verified = false;
    if (password.IsEmpty())
    {
        selected = SelectedPassword{};
        verified = Pkcs12Pbmac1::Verify(container, nullptr, 0);
        if (!verified)
        {
            selected = SelectedPassword{"", ""};
            verified = Pkcs12Pbmac1::Verify(container, "", 0);
        }
    }
    else
    {
        selected = SelectedPassword{password.Standard(), password.Standard()};
        verified = Pkcs12Pbmac1::Verify(container, password.Standard(), -1);
    }
    if (verified)
    {
        ERR_pop_to_mark();
    }
    else
    {
        ERR_clear_last_mark();
    }
    return verified;
}

// OpenSSL 3.5's PKCS12_parse in a process whose only provider is the FIPS one: the MAC's
// algorithms are checked before the key is derived (a classic MAC is refused for its key
// derivation before any password is tried); a file without a MAC is read as it is; then the
// parts and bags in file order, each algorithm checked before its use.
bool ReadInFips1403Mode(PKCS12* container, const Pkcs12Password& password, Pkcs12Contents& contents)
{
    Pkcs12IterationBudget budget;
    SelectedPassword selected;
    if (!PKCS12_mac_present(container))
    {
        // Nothing to verify: the parts are read with the password as it is.
        budget.ChargeVisible(container);
        if (!password.IsEmpty())
        {
            selected = SelectedPassword{password.Standard(), password.Standard()};
        }
        return ReadContents(container, selected, budget, contents);
    }
    if (!Pkcs12Pbmac1::IsPbmac1(container))
    {
        // A classic MAC: its check refuses the PKCS#12 key derivation, which the provider lacks;
        // were it ever allowed, the file would read as in FIPS 140-2 mode.
        return ReadInFipsMode(container, password, contents);
    }
    const X509_ALGOR* algorithm = nullptr;
    PKCS12_get0_mac(nullptr, &algorithm, nullptr, nullptr, container);
    Pkcs12Pbmac1::Parameters parameters;
    if (!FipsMode::CheckPbmac1(algorithm) || !Pkcs12Pbmac1::Decode(algorithm, parameters))
    {
        ERR_raise(ERR_LIB_PKCS12, PKCS12_R_MAC_VERIFY_FAILURE);
        return false;
    }
    budget.ChargeVisible(container);
    // PBMAC1 derives with PBKDF2's own count, not the MacData's.
    budget.Charge(parameters.iterations < 1 ? 0 : static_cast<std::uint64_t>(parameters.iterations),
                  GetFipsAlgorithmUseText(FipsAlgorithmUse::Mac));
    if (!SelectPbmac1Password(container, password, selected))
    {
        ERR_raise(ERR_LIB_PKCS12, PKCS12_R_MAC_VERIFY_FAILURE);
        return false;
    }
    return ReadContents(container, selected, budget, contents);
}

} // namespace

bool Pkcs12ContainerReader::Read(PKCS12* container, const Pkcs12Password& password, Pkcs12Contents& contents)
{
    if (IsFips1403())
    {
        return ReadInFips1403Mode(container, password, contents);
    }
    if (FipsMode::IsEnabled())
    {
        return ReadInFipsMode(container, password, contents);
    }
    OpenSslManager::Instance().LoadLegacyProvider();
    if (Pkcs12Pbmac1::IsPbmac1(container))
    {
        // OpenSSL 3.0 cannot verify a PBMAC1 MAC; outside FIPS mode the FIPS 140-3 reading checks
        // no algorithm and verifies it with our own code.
        return ReadInFips1403Mode(container, password, contents);
    }
    return ReadAsOpenSsl(container, password, contents);
}

Pkcs12Contents Pkcs12ContainerReader::Open(ConstBufferDescriptor der, const std::wstring& password)
{
    // The exception must carry this open's errors only: an earlier refusal left in the queue
    // would make any failure look like one.
    ERR_clear_error();
    const detail::OpenSslBioPointer source = detail::MakeMemorySource(der);
    if (source == nullptr)
    {
        ThrowOpenSslError(TORVEX_THROW_LOCATION);
    }
    const detail::OpenSslPkcs12Pointer container(d2i_PKCS12_bio(source.get(), nullptr));
    if (container == nullptr)
    {
        ThrowOpenSslError(TORVEX_THROW_LOCATION, der.size == 0 ? "empty file, not a PKCS#12 file" : "not a PKCS#12 file");
    }
    Pkcs12Contents contents;
    const Pkcs12Password forms(password);
    if (!Read(container.get(), forms, contents))
    {
        ThrowOpenSslError(TORVEX_THROW_LOCATION);
    }
    return contents;
}

}}} // namespace Torvex::Utility::Security
