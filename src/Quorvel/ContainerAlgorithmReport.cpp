/*
 * Lists the algorithms that protect a PKCS#12 file, with what FIPS mode says of each. Make parses
 * the DER and adds entries in a fixed order: first the MAC, then the parts in file order with the
 * key bags found in them. That order matters, because the entries gathered so far decide whether
 * the next encrypted part or key may be opened with the password. Without a password, encrypted
 * parts show their outer encryption but not their contents. OpenSSL errors raised on the way are
 * dropped through marks, and Format turns the entries into text.
 */
#include "Quorvel/ContainerAlgorithmReport.h"

#include "Utility/Security/FipsAlgorithmUse.h"
#include "Utility/Security/FipsMode.h"
#include "Utility/Security/OpenSslManager.h"
#include "Utility/Security/OpenSslPointer.h"
#include "Utility/Security/Pkcs12Pbes2.h"
#include "Utility/Security/Pkcs12Pbmac1.h"

#include <openssl/err.h>
#include <openssl/objects.h>
#include <openssl/pkcs12.h>
#include <openssl/x509.h>

#include <algorithm>
#include <limits>
#include <memory>

namespace Torvex {

namespace {

using Utility::Security::FipsAlgorithmUse;
using Utility::Security::FipsMode;
using Utility::Security::FipsStandard;
using Utility::Security::Pkcs12Pbmac1;

using Utility::Security::Pkcs12Pbes2;
using Utility::Security::detail::OpenSslPkcs12Pointer;
using Utility::Security::detail::OpenSslPkcs7StackPointer;
using Utility::Security::detail::OpenSslPrivateKeyInfoPointer;
using Utility::Security::detail::OpenSslSafeBagStackPointer;

std::string Name(int nid, bool shortName)
{
    const char* text = shortName ? OBJ_nid2sn(nid) : OBJ_nid2ln(nid);
    return text != nullptr ? text : "unknown algorithm";
}

std::string Name(const ASN1_OBJECT* object, bool shortName)
{
    const int nid = OBJ_obj2nid(object);
    if (nid != NID_undef)
    {
        return Name(nid, shortName);
    }
    char text[128];
    // The last argument asks for the dotted number instead of a name, as OpenSSL knows none here.
    // A number too long for the buffer is cut to fit.
    OBJ_obj2txt(text, sizeof text, object, 1);
    return text;
}

// The verdict of one policy check, which may queue an error; the queue is left as it was.
template <class Check>
ContainerAlgorithmReport::Verdict Judge(Check check)
{
    // The mark sets off errors that the check queues from those already there. The newest error
    // tells a refusal by policy from an algorithm that is unsupported, so it must be read before
    // ERR_pop_to_mark discards it.
    ERR_set_mark();
    ContainerAlgorithmReport::Verdict verdict = ContainerAlgorithmReport::Verdict::Allowed;
    if (!check())
    {
        verdict = FipsMode::IsRefusal(ERR_peek_last_error()) ? ContainerAlgorithmReport::Verdict::Refused
                                                              : ContainerAlgorithmReport::Verdict::Unsupported;
    }
    ERR_pop_to_mark();
    return verdict;
}

std::string DescribePasswordBasedEncryption(const X509_ALGOR* algorithm)
{
    const int nid = OBJ_obj2nid(algorithm->algorithm);
    if (nid != NID_pbes2)
    {
        return Name(algorithm->algorithm, false);
    }
    Pkcs12Pbes2 parameters(algorithm->parameter);
    if (!parameters.Complete())
    {
        return "PBES2 (malformed parameters)";
    }
    // A typical result is "PBES2 (AES-256-CBC, PBKDF2 with hmacWithSHA256)". When the key
    // derivation cannot be decoded as PBKDF2, its name stands alone, without the "with" part.
    std::string text = "PBES2 (" + Name(parameters.Encryption()->algorithm, true) + ", " +
                       Name(parameters.KeyDerivation()->algorithm, true);
    if (parameters.DecodePbkdf2())
    {
        // An absent PRF is hmacWithSHA1; a present one unknown to OpenSSL is shown by its number.
        text += " with " + (parameters.Prf() != nullptr ? Name(parameters.Prf()->algorithm, false) : "hmacWithSHA1");
    }
    return text + ")";
}

// An allowed use whose parameters leave it unapproved (FIPS 140-3 only) says so.
void MarkUnapproved(ContainerAlgorithmReport::Entry& entry, const X509_ALGOR* algorithm)
{
    // Only an allowed entry can change here; a refused or unsupported one keeps its stronger
    // verdict.
    if (entry.verdict == ContainerAlgorithmReport::Verdict::Allowed)
    {
        entry.unapproved = FipsMode::GetUnapprovedParameters(algorithm);
        if (!entry.unapproved.empty())
        {
            entry.verdict = ContainerAlgorithmReport::Verdict::NotApproved;
        }
    }
}

// Allowed or merely unapproved: the verdict goes on past it.
bool Opens(const ContainerAlgorithmReport::Entry& entry)
{
    return entry.verdict == ContainerAlgorithmReport::Verdict::Allowed ||
           entry.verdict == ContainerAlgorithmReport::Verdict::NotApproved;
}

void AddPasswordBasedEncryption(std::vector<ContainerAlgorithmReport::Entry>& entries, const X509_ALGOR* algorithm,
                                FipsAlgorithmUse use)
{
    entries.push_back({Utility::Security::GetFipsAlgorithmUseText(use), DescribePasswordBasedEncryption(algorithm),
                       Judge([&] { return FipsMode::CheckPasswordBasedEncryption(algorithm, use); })});
    // Works on the entry just pushed, so nothing may be added to the list between the two steps.
    MarkUnapproved(entries.back(), algorithm);
}

// The key's type, and an EC key's curve: "id-ecPublicKey (secp256k1)".
std::string DescribeKey(const PKCS8_PRIV_KEY_INFO* keyInfo)
{
    const ASN1_OBJECT* type = nullptr;
    const X509_ALGOR* algorithm = nullptr;
    if (PKCS8_pkey_get0(&type, nullptr, nullptr, &algorithm, keyInfo) != 1)
    {
        return "malformed key";
    }
    std::string text = Name(type, true);
    int parameterType = 0;
    const void* parameter = nullptr;
    X509_ALGOR_get0(nullptr, &parameterType, &parameter, algorithm);
    // An EC key names its curve by an object identifier. Parameters of another kind, such as a
    // curve written out in full, leave just the key type in the text.
    if (OBJ_obj2nid(type) == NID_X9_62_id_ecPublicKey && parameterType == V_ASN1_OBJECT)
    {
        text += " (" + Name(static_cast<const ASN1_OBJECT*>(parameter), true) + ")";
    }
    return text;
}

// Under FIPS 140-3 the key's type and curve count too: the verdict loads the first key.
void AddKey(std::vector<ContainerAlgorithmReport::Entry>& entries, const PKCS8_PRIV_KEY_INFO* keyInfo)
{
    // Whether a key is already listed is read from the entries themselves, so one key is reported
    // however many bags and parts the file has. `keyInfo` is null when decryption failed; then no
    // entry is made and a later key can still become the first.
    const bool first = std::none_of(entries.begin(), entries.end(), [](const ContainerAlgorithmReport::Entry& entry) {
        return entry.use == Utility::Security::GetFipsAlgorithmUseText(FipsAlgorithmUse::PrivateKey);
    });
    if (keyInfo != nullptr && first)
    {
        entries.push_back({Utility::Security::GetFipsAlgorithmUseText(FipsAlgorithmUse::PrivateKey), DescribeKey(keyInfo),
                           Judge([&] { return FipsMode::CheckPrivateKey(keyInfo); })});
    }
}

void AddKeyBags(std::vector<ContainerAlgorithmReport::Entry>& entries, const STACK_OF(PKCS12_SAFEBAG)* bags,
                const std::string* password)
{
    // Key entries are made only under FIPS 140-3. Under the other standard this function lists the
    // encryption of shrouded key bags and decrypts none of them.
    const bool withKeys = FipsMode::Standard() == FipsStandard::Fips1403;
    for (int i = 0; i < sk_PKCS12_SAFEBAG_num(bags); ++i)
    {
        const PKCS12_SAFEBAG* bag = sk_PKCS12_SAFEBAG_value(bags, i);
        const int type = PKCS12_SAFEBAG_get_nid(bag);
        if (withKeys && type == NID_keyBag)
        {
            AddKey(entries, PKCS12_SAFEBAG_get0_p8inf(bag));
        }
        if (type != NID_pkcs8ShroudedKeyBag)
        {
            continue;
        }
        const X509_ALGOR* algorithm = nullptr;
        X509_SIG_get0(PKCS12_SAFEBAG_get0_pkcs8(bag), &algorithm, nullptr);
        if (algorithm != nullptr)
        {
            AddPasswordBasedEncryption(entries, algorithm, FipsAlgorithmUse::KeyBagEncryption);
            // Only as far as the verdict went: every algorithm so far lets it through.
            if (withKeys && password != nullptr && std::all_of(entries.begin(), entries.end(), Opens))
            {
                const OpenSslPrivateKeyInfoPointer keyInfo(
                    PKCS12_decrypt_skey(bag, password->c_str(), static_cast<int>(password->size())));
                AddKey(entries, keyInfo.get());
            }
        }
    }
}

} // namespace

std::vector<ContainerAlgorithmReport::Entry> ContainerAlgorithmReport::Make(const std::uint8_t* der, std::size_t size,
                                                                            const std::string* password)
{
    std::vector<Entry> entries;
    // d2i_PKCS12 takes its length as a long, which has 32 bits on Windows: there, a buffer over
    // 2147483647 bytes gives an empty list instead of a cut length.
    if (size > static_cast<std::size_t>(std::numeric_limits<long>::max()))
    {
        return entries;
    }
    if (password != nullptr)
    {
        // Parts are opened to list the key bags inside, whatever protects them.
        Utility::OpenSslManager::Instance().LoadLegacyProvider();
    }
    // Every way out from here on pops back to this mark. Judge sets its own marks inside it, so
    // the calls must stay paired.
    ERR_set_mark();
    // d2i_PKCS12 moves the pointer it is given past the parsed bytes, so it gets a copy.
    const unsigned char* cursor = der;
    OpenSslPkcs12Pointer container(d2i_PKCS12(nullptr, &cursor, static_cast<long>(size)));
    if (!container)
    {
        ERR_pop_to_mark();
        return entries;
    }

    const ASN1_OCTET_STRING* mac = nullptr;
    const X509_ALGOR* macAlgorithm = nullptr;
    PKCS12_get0_mac(&mac, &macAlgorithm, nullptr, nullptr, container.get());
    const std::string macUse = Utility::Security::GetFipsAlgorithmUseText(FipsAlgorithmUse::Mac);
    if (mac == nullptr || macAlgorithm == nullptr)
    {
        // OpenSSL 3.5 reads a file without a MAC as it is; 1.0.2 refused to.
        entries.push_back({macUse, "none",
                           FipsMode::Standard() == FipsStandard::Fips1403 ? Verdict::Allowed : Verdict::Unsupported});
    }
    else if (FipsMode::Standard() == FipsStandard::Fips1403 && OBJ_obj2nid(macAlgorithm->algorithm) == NID_pbmac1)
    {
        entries.push_back({macUse, Pkcs12Pbmac1::Describe(macAlgorithm),
                           Judge([&] { return FipsMode::CheckPbmac1(macAlgorithm); })});
        MarkUnapproved(entries.back(), macAlgorithm);
    }
    else
    {
        const int digest = OBJ_obj2nid(macAlgorithm->algorithm);
        // Under FIPS 140-3 the MAC's key derivation is what counts: the PKCS#12 one, refused.
        const std::string derivation =
            FipsMode::Standard() == FipsStandard::Fips1403 ? " (key from PKCS12KDF)" : "";
        entries.push_back({macUse, Name(macAlgorithm->algorithm, true) + derivation,
                           Judge([&] { return FipsMode::CheckMacDigest(digest); })});
    }

    // If the parts cannot be unpacked, the pointer is null, the loop does not run, and the result
    // holds the MAC entry alone.
    OpenSslPkcs7StackPointer parts(PKCS12_unpack_authsafes(container.get()));
    for (int i = 0; parts && i < sk_PKCS7_num(parts.get()); ++i)
    {
        PKCS7* part = sk_PKCS7_value(parts.get(), i);
        const int type = OBJ_obj2nid(part->type);
        if (type == NID_pkcs7_data)
        {
            // A plain data part needs no password to unpack, so its bags are listed even after an
            // earlier refusal; AddKeyBags still applies the test before decrypting a key.
            OpenSslSafeBagStackPointer bags(PKCS12_unpack_p7data(part));
            if (bags)
            {
                AddKeyBags(entries, bags.get(), password);
            }
        }
        else if (type == NID_pkcs7_encrypted && part->d.encrypted != nullptr
                 && part->d.encrypted->enc_data != nullptr)
        {
            // Added before the test below, so the algorithm that stops the opening is itself
            // listed. With the MAC allowed and this encryption refused, the list holds both
            // entries, and nothing from inside the part.
            AddPasswordBasedEncryption(entries, part->d.encrypted->enc_data->algorithm,
                                       FipsAlgorithmUse::CertificateBagEncryption);
            // The verdict decrypts parts in file order and stops at the first algorithm FIPS
            // mode does not allow: a part past that point was never opened, and is not here.
            const bool opened = std::all_of(entries.begin(), entries.end(), Opens);
            if (password != nullptr && opened)
            {
                OpenSslSafeBagStackPointer bags(
                    PKCS12_unpack_p7encdata(part, password->c_str(), static_cast<int>(password->size())));
                // A wrong password or damaged data gives a null stack. The part then adds nothing
                // beyond its encryption entry, and the error OpenSSL queued goes with the final
                // pop.
                if (bags)
                {
                    AddKeyBags(entries, bags.get(), password);
                }
            }
        }
    }
    ERR_pop_to_mark();
    return entries;
}

std::string ContainerAlgorithmReport::Format(const std::vector<Entry>& entries)
{
    std::string text;
    for (const Entry& entry : entries)
    {
        // Gives one line per entry, "use: algorithm: verdict". An entry that is allowed but not
        // approved also carries its unapproved parameters in brackets.
        text += entry.use + ": " + entry.algorithm + ": ";
        switch (entry.verdict)
        {
        case Verdict::Allowed: text += "allowed in FIPS mode"; break;
        case Verdict::Refused: text += "refused in FIPS mode"; break;
        case Verdict::Unsupported: text += "not supported in FIPS mode"; break;
        case Verdict::NotApproved: text += "allowed in FIPS mode, not approved (" + entry.unapproved + ")"; break;
        }
        text += '\n';
    }
    return text;
}

} // namespace Torvex
