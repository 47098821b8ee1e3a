/*
 * Opens a PKCS#12 file and judges it in a single pass over the decoded container. Read checks the
 * size, decodes the bytes and hands them to a Walk, which verifies the MAC to settle the password
 * form, decrypts the encrypted parts, visits the bags and at last pairs the key with its
 * certificate. Before a decryption the algorithm is judged by the policy and then charged to a
 * budget shared by the whole walk, and that order must hold. Two flags carry control between the
 * steps: one says that the answer is fixed, the other that reading has ended.
 */
#include "Pkcs12/Pkcs12ContainerReader.h"

#include "Pkcs12/HmacDigestTable.h"
#include "Pkcs12/KeyDerivationBudget.h"
#include "Pkcs12/KeyFacts.h"
#include "Pkcs12/ObjectName.h"
#include "Pkcs12/Pkcs12Password.h"
#include "Pkcs12/Pkcs12Pbmac1.h"
#include "Pkcs12/ProtectionAlgorithm.h"
#include "Crypto/OpenSslManager.h"
#include "Crypto/OpenSslPointer.h"

#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/objects.h>
#include <openssl/pkcs12.h>
#include <openssl/pkcs7.h>
#include <openssl/x509.h>

#include <limits>
#include <string>

namespace Torvex { namespace Pkcs12 {

namespace {

using Crypto::FipsAlgorithmUse;
using Crypto::GetFipsAlgorithmUseText;
namespace detail = Crypto::detail;

// A failed MAC looks the same for a wrong password and for altered bytes, so the text names both.
const char* const WrongPassword = "wrong password, or the file is damaged (integrity check failed)";

std::string UseText(FipsAlgorithmUse use)
{
    return GetFipsAlgorithmUseText(use);
}

// The password as each derivation gets it, once the MAC has picked a form.
struct SelectedPassword
{
    // What the PKCS#12 key derivation turns into a BMPString: the form that verified the MAC.
    const char* pkcs12Form = nullptr;
    // What PBKDF2 and PBKDF1 take as they are: always the UTF-8 text.
    const char* bytes = nullptr;
    // Verified with no password at all (not the empty one).
    bool absent = true;

    // The two forms differ only when the legacy text verified the MAC: a PKCS#12 RC4 scheme then
    // gets the legacy text, while a PBKDF2 one still gets the UTF-8 text.
    const char* For(const ProtectionAlgorithm& algorithm) const
    {
        return algorithm.derivation == KeyDerivation::Pkcs12Kdf ? pkcs12Form : bytes;
    }
};

// One password form to try on the MAC.
struct Candidate
{
    // Null means no password at all, which PKCS#12's derivation tells apart from the empty text.
    const char* text;
    // With -1, OpenSSL measures the text up to its terminating NUL.
    int length;
};

// The state of one reading. It keeps references to the policy, the password and the reading, and a
// view of the file's bytes, so these must outlive it. The flags, the budget and the collected
// certificates are not reset, so an object serves for one Run.
class Walk
{
public:
    Walk(const FipsPolicy& policy, const Pkcs12Password& password, Core::ConstBufferDescriptor der,
         Pkcs12ContainerReader::Extent extent, Pkcs12Reading& reading)
        : policy_(policy), password_(password), der_(der),
          everything_(extent == Pkcs12ContainerReader::Extent::Everything), reading_(reading)
    {
    }

    void Run(PKCS12* container)
    {
        // The parts need the password form that the MAC selects, and the certificates can be
        // paired only once the parts are read, so a step that returns false skips the later ones.
        // Decide runs in either case and fills in the work and, if still open, the outcome.
        if (ReadMac(container) && ReadParts(container))
        {
            TakeCertificatesAndFinish();
        }
        Decide();
    }

private:
    // Records a judgement; a refusal or a failure decides the answer as the policy says. The walk
    // goes on either way, so that the listing holds what follows.
    void Note(const Judgement& judgement)
    {
        // This has to happen before the caller decrypts or verifies, which is why callers note an
        // algorithm before they use it.
        if (!judgement.LetsThrough() || policy_.AllowsLegacyAlgorithms())
        {
            // What follows may be what only the legacy algorithms read.
            Crypto::OpenSslManager::Instance().LoadLegacyProvider();
        }
        reading_.listing.push_back(judgement);
        // An index, unlike a pointer, still names this entry after the listing has grown.
        const std::size_t index = reading_.listing.size() - 1;
        switch (judgement.verdict)
        {
        case Judgement::Verdict::Allowed:
        case Judgement::Verdict::NotApproved:
            return;
        case Judgement::Verdict::Refused:
            // Only the first refusal is kept for Decide. If the MAC is allowed at index 0 and
            // refusals follow at 1 and 2, this stays 1.
            if (firstRefusal_ == Pkcs12Reading::NoJudgement)
            {
                firstRefusal_ = index;
            }
            // A final refusal fixes the answer now, so a later failure to decrypt cannot replace
            // it. Otherwise such a failure settles first and the refusal counts only if the rest
            // opens.
            if (policy_.RefusalIsFinal())
            {
                Settle(Pkcs12Reading::Outcome::NotCompliant, RefusalReason(judgement), index);
            }
            return;
        case Judgement::Verdict::Unsupported:
            Settle(Pkcs12Reading::Outcome::NotValidated,
                   judgement.why.empty() ? "uses an algorithm that FIPS mode does not know; see -explain"
                                         : judgement.why,
                   index);
            return;
        case Judgement::Verdict::Unopenable:
            Settle(Pkcs12Reading::Outcome::NotValidated, judgement.why, index);
            return;
        }
    }

    static std::string RefusalReason(const Judgement& judgement)
    {
        return "FIPS mode refuses " + judgement.refused + " (" + UseText(judgement.use) + "); see -explain";
    }

    // The first caller wins; later outcomes and reasons are dropped. Settling does not end the
    // walk, which goes on to fill the listing.
    void Settle(Pkcs12Reading::Outcome outcome, const std::string& reason, std::size_t judgement)
    {
        if (!settled_)
        {
            settled_ = true;
            reading_.outcome = outcome;
            reading_.reason = reason;
            reading_.decidingJudgement = judgement;
        }
    }

    // The file does not open: the walk stops here.
    bool Fail(const std::string& reason)
    {
        // Always returns false, so that callers can end a step with it. The reason given here is
        // lost if a judgement has already settled the answer.
        stopped_ = true;
        Settle(Pkcs12Reading::Outcome::NotValidated, reason, Pkcs12Reading::NoJudgement);
        return false;
    }

    // Charges one derivation with `algorithm` for `use`; false (the walk stops) when its count is
    // no count or the work goes beyond the limit.
    bool Charge(const ProtectionAlgorithm& algorithm, FipsAlgorithmUse use)
    {
        // Checked first, so that the work is computed only from a usable count.
        if (!algorithm.CountUsable())
        {
            return Fail("the " + UseText(use) + " declares the iteration count " + algorithm.countText +
                        ", which is not a usable count (1 to " +
                        std::to_string(std::numeric_limits<std::int32_t>::max()) + ")");
        }
        std::string reason;
        // The budget adds up the MAC attempts, the encrypted parts and the shrouded keys, so many
        // moderate counts can reach the limit together.
        return budget_.Charge(algorithm.Work(), UseText(use), reason) || Fail(reason);
    }

    bool ReadMac(PKCS12* container)
    {
        const ProtectionAlgorithm mac = ProtectionAlgorithm::DecodeMac(container);
        Note(policy_.JudgeMac(mac));
        switch (mac.kind)
        {
        case ProtectionAlgorithm::Kind::NoMac:
            // A password that was given cannot be confirmed without a MAC, so only a policy that
            // reads such files lets it pass. With an empty password the walk goes on with the
            // defaults of selected_, which mean no password.
            if (!password_.IsEmpty() && !policy_.ReadsWithoutMac())
            {
                return Fail("has no MAC (integrity check), so it cannot be validated");
            }
            if (!password_.IsEmpty())
            {
                selected_ = SelectedPassword{password_.Standard(), password_.Standard(), false};
            }
            return true;
        case ProtectionAlgorithm::Kind::ClassicMac:
            return SelectPassword(mac, [container](const Candidate& candidate) {
                return PKCS12_verify_mac(container, candidate.text, candidate.length) == 1;
            });
        case ProtectionAlgorithm::Kind::Pbmac1:
            // Checked before any attempt, so that a key length out of range costs no derivation
            // and gets its own reason instead of the one for a wrong password.
            if (mac.derivation == KeyDerivation::Pbkdf2 &&
                (mac.keyLength < Pkcs12Pbmac1::MinKeyLength || mac.keyLength > Pkcs12Pbmac1::MaxKeyLength))
            {
                return Fail("its PBMAC1 MAC asks for a key of " + std::to_string(mac.keyLength) + " bytes, outside the " +
                            std::to_string(Pkcs12Pbmac1::MinKeyLength) + " to " +
                            std::to_string(Pkcs12Pbmac1::MaxKeyLength) + " that RFC 9579 allows");
            }
            return SelectPassword(mac, [this, container, &mac](const Candidate& candidate) {
                return Pkcs12Pbmac1::Verify(container, der_.data, static_cast<long>(der_.size), mac, candidate.text,
                                            candidate.length);
            });
        default:
            // If the judgement of this MAC has already settled the answer, that reason stands and
            // this one is dropped.
            return Fail(WrongPassword);
        }
    }

    // The form of the password that verifies the MAC: for an empty password no password, then the
    // empty one; else the UTF-8 text, then (PKCS#12's own derivation only) the legacy form.
    template <class Verify>
    bool SelectPassword(const ProtectionAlgorithm& mac, Verify verify)
    {
        // A form that does not verify can leave errors in OpenSSL's queue; popping to the mark
        // removes them. Marks nest, so the one set in Read is untouched.
        ERR_set_mark();
        const bool verified = TrySelect(mac, verify);
        ERR_pop_to_mark();
        // When a refused charge ended the attempts, its reason has already settled the answer, and
        // this text does not overwrite it.
        return verified || Fail(WrongPassword);
    }

    // Changes selected_ only when a form verifies. Each attempt runs the derivation and so is
    // charged: an empty password that verifies only as the empty text has paid twice.
    template <class Verify>
    bool TrySelect(const ProtectionAlgorithm& mac, Verify verify)
    {
        const auto attempt = [&](const Candidate& candidate, const SelectedPassword& selected) {
            if (!Charge(mac, FipsAlgorithmUse::Mac) || !verify(candidate))
            {
                return false;
            }
            selected_ = selected;
            return true;
        };
        if (password_.IsEmpty())
        {
            // PKCS#12's derivation takes no bytes for a null password but the two zero bytes of a
            // BMPString terminator for the empty one, so the same MAC can fail with one and verify
            // with the other. The test of stopped_ prevents a second attempt after a refused
            // charge.
            return attempt(Candidate{nullptr, 0}, SelectedPassword{nullptr, nullptr, true}) ||
                   (!stopped_ && attempt(Candidate{"", 0}, SelectedPassword{"", "", false}));
        }
        const char* standard = password_.Standard();
        if (attempt(Candidate{standard, -1}, SelectedPassword{standard, standard, false}))
        {
            return true;
        }
        const char* legacy = password_.Legacy();
        // PBKDF2 takes the UTF-8 bytes as they are, so a legacy form makes sense only for
        // PKCS#12's own derivation. For the letter U+00E9, with UTF-8 bytes C3 A9, the standard
        // form widens to 00 E9 and the legacy one to 00 C3 00 A9. The standard text is still kept
        // for the other derivations.
        return legacy != nullptr && mac.derivation == KeyDerivation::Pkcs12Kdf && !stopped_ &&
               attempt(Candidate{legacy, -1}, SelectedPassword{legacy, standard, false});
    }

    bool ReadParts(PKCS12* container)
    {
        ERR_set_mark();
        const detail::OpenSslPkcs7StackPointer parts(PKCS12_unpack_authsafes(container));
        ERR_pop_to_mark();
        if (parts == nullptr)
        {
            return Fail("cannot be opened as a PKCS#12 file: its contents do not decode");
        }
        // Certificates are collected here first, because the key they are matched with may come in
        // a later part. The stack must exist before the first part is read, as TakeCertificate
        // pushes onto it.
        certificates_.reset(sk_X509_new_null());
        if (certificates_ == nullptr)
        {
            return Fail("out of memory");
        }
        for (int i = 0; i < sk_PKCS7_num(parts.get()); ++i)
        {
            if (!ReadPart(sk_PKCS7_value(parts.get(), i)))
            {
                return false;
            }
        }
        return true;
    }

    // Unpacks one part into bags and reads them. False ends the walk; a part of a type it does not
    // open is passed over with true.
    bool ReadPart(PKCS7* part)
    {
        detail::OpenSslSafeBagStackPointer bags;
        const bool encrypted = OBJ_obj2nid(part->type) == NID_pkcs7_encrypted;
        switch (OBJ_obj2nid(part->type))
        {
        case NID_pkcs7_data:
            ERR_set_mark();
            bags.reset(PKCS12_unpack_p7data(part));
            ERR_pop_to_mark();
            break;
        case NID_pkcs7_encrypted:
        {
            constexpr FipsAlgorithmUse use = FipsAlgorithmUse::CertificateBagEncryption;
            // The content may be absent from a malformed part, so both pointers are tested before
            // the algorithm is reached.
            if (part->d.encrypted == nullptr || part->d.encrypted->enc_data == nullptr)
            {
                return Fail("cannot be opened as a PKCS#12 file: an encrypted part does not decode");
            }
            const ProtectionAlgorithm algorithm =
                ProtectionAlgorithm::Decode(part->d.encrypted->enc_data->algorithm);
            // Noted before it is charged, so that the listing shows the algorithm even when its
            // count or cost then ends the walk.
            Note(policy_.JudgeEncryption(algorithm, use, selected_.absent));
            if (!Charge(algorithm, use))
            {
                return false;
            }
            ERR_set_mark();
            bags.reset(PKCS12_unpack_p7encdata(part, selected_.For(algorithm), -1));
            ERR_pop_to_mark();
            if (bags == nullptr)
            {
                // Both cases return false and end the walk. They differ in the answer: a missing
                // cipher settles nothing and leaves the earlier refusal to Decide, while a failed
                // decryption settles the reason.
                return !CannotReadPastRefusal(algorithm) && Fail(DoesNotDecrypt(use));
            }
            break;
        }
        default:
            // Parts of other types (enveloped data, say) were skipped by the modules as well.
            if (everything_)
            {
                reading_.contents.uncarried.push_back("a " + ObjectName(part->type, "typeless") +
                                                      " part, which the password does not open");
            }
            return true;
        }
        // Only a plain data part can get here without bags, as the encrypted case has already
        // returned.
        if (bags == nullptr)
        {
            return Fail("cannot be opened as a PKCS#12 file: a part's bags do not decode");
        }
        // Taken before the move below, which changes the owner but not the address of the stack.
        // Without the move, the local pointer keeps the bags alive until ReadBags returns.
        const STACK_OF(PKCS12_SAFEBAG)* read = bags.get();
        if (everything_)
        {
            // Kept before its bags are read, so that the keys found in them are held by their bags.
            reading_.contents.parts.push_back(Pkcs12Part{encrypted, std::move(bags)});
        }
        return ReadBags(read);
    }

    // A refused cipher that this OpenSSL lacks while the module's own library has it (IDEA, left
    // out of Debian's build): the walk cannot read on, and the refusal stands as the answer.
    bool CannotReadPastRefusal(const ProtectionAlgorithm& algorithm)
    {
        // The last entry is the judgement of this very algorithm: callers note it just before the
        // attempt, and charging adds nothing to the listing.
        const bool refused = !reading_.listing.empty() &&
                             reading_.listing.back().verdict == Judgement::Verdict::Refused;
        // A cipher that could not be named is not counted as lacking. Plain assignment loses
        // nothing, since a caller whose charge had failed would have returned before this point.
        stopped_ = refused && algorithm.cipher != NID_undef && EVP_get_cipherbynid(algorithm.cipher) == nullptr;
        return stopped_;
    }

    static std::string DoesNotDecrypt(FipsAlgorithmUse use)
    {
        return "cannot be opened: the " + UseText(use) +
               " does not decrypt with this password (a wrong password, or a damaged file)";
    }

    // Calls ReadBag, which calls back here for nested safe contents, so nested bags are read at
    // their place in the file order. An empty stack is a success.
    bool ReadBags(const STACK_OF(PKCS12_SAFEBAG)* bags)
    {
        for (int i = 0; i < sk_PKCS12_SAFEBAG_num(bags); ++i)
        {
            if (!ReadBag(sk_PKCS12_SAFEBAG_value(bags, i)))
            {
                return false;
            }
        }
        return true;
    }

    bool ReadBag(const PKCS12_SAFEBAG* bag)
    {
        switch (PKCS12_SAFEBAG_get_nid(bag))
        {
        case NID_keyBag:
            // Only the first key counts; later key bags are not looked at unless everything is.
            return !WantsKey() || TakeKey(PKCS12_SAFEBAG_get0_p8inf(bag));
        case NID_pkcs8ShroudedKeyBag:
            // An unwanted key returns true before it is judged, charged or decrypted. With two
            // shrouded keys, the listing therefore shows one unless everything is read.
            return !WantsKey() || ReadShroudedKey(bag);
        case NID_certBag:
            return PKCS12_SAFEBAG_get_bag_nid(bag) != NID_x509Certificate || TakeCertificate(bag);
        case NID_safeContentsBag:
            return ReadBags(PKCS12_SAFEBAG_get0_safes(bag));
        default:
            // Other bags, such as CRLs and secrets, are not judged. When everything is kept, they
            // remain in the stack of their part.
            return true;
        }
    }

    bool WantsKey() const
    {
        return reading_.contents.key == nullptr || everything_;
    }

    bool ReadShroudedKey(const PKCS12_SAFEBAG* bag)
    {
        constexpr FipsAlgorithmUse use = FipsAlgorithmUse::KeyBagEncryption;
        const X509_ALGOR* identifier = nullptr;
        X509_SIG_get0(PKCS12_SAFEBAG_get0_pkcs8(bag), &identifier, nullptr);
        const ProtectionAlgorithm algorithm = ProtectionAlgorithm::Decode(identifier);
        Note(policy_.JudgeEncryption(algorithm, use, selected_.absent));
        if (!Charge(algorithm, use))
        {
            return false;
        }
        ERR_set_mark();
        detail::OpenSslPrivateKeyInfoPointer keyInfo(PKCS12_decrypt_skey(bag, selected_.For(algorithm), -1));
        ERR_pop_to_mark();
        if (keyInfo == nullptr)
        {
            return !CannotReadPastRefusal(algorithm) && Fail(DoesNotDecrypt(use));
        }
        // The key is taken while keyInfo still owns its data; ownership moves to the map only
        // afterwards.
        if (!TakeKey(keyInfo.get()))
        {
            return false;
        }
        if (everything_)
        {
            // The bag's address serves as the map key and stays valid because the bag's stack was
            // moved into contents.parts before its bags were read.
            reading_.contents.shroudedKeys.emplace(bag, std::move(keyInfo));
        }
        return true;
    }

    // Judges a key; the first one is the contents' key.
    bool TakeKey(const PKCS8_PRIV_KEY_INFO* keyInfo)
    {
        ERR_set_mark();
        detail::OpenSslEvpPKeyPointer key(keyInfo != nullptr ? EVP_PKCS82PKEY(keyInfo) : nullptr);
        ERR_pop_to_mark();
        // Judged before the test for null, so that a key that does not decode still appears in the
        // listing.
        Note(policy_.JudgeKey(KeyFacts::OfPrivateKey(keyInfo, key.get())));
        if (key == nullptr)
        {
            return Fail("cannot be opened: its private key does not decode");
        }
        // A later key is judged and must decode too, but it is freed on return and does not
        // replace the first.
        if (reading_.contents.key == nullptr)
        {
            reading_.contents.key = std::move(key);
        }
        return true;
    }

    // The certificate with the bag's local key id and friendly name, as the library's own parser
    // keeps them.
    bool TakeCertificate(const PKCS12_SAFEBAG* bag)
    {
        ERR_set_mark();
        detail::OpenSslX509Pointer certificate(PKCS12_SAFEBAG_get1_cert(bag));
        ERR_pop_to_mark();
        if (certificate == nullptr)
        {
            return Fail("cannot be opened as a PKCS#12 file: a certificate does not decode");
        }
        Note(policy_.JudgeCertificate(bag, KeyFacts::OfCertificate(certificate.get())));
        const ASN1_TYPE* keyId = PKCS12_SAFEBAG_get0_attr(bag, NID_localKeyID);
        // The type is tested before the value is used, because ASN1_TYPE holds a union. An
        // attribute of another type is ignored and the certificate is kept.
        if (keyId != nullptr && keyId->type == V_ASN1_OCTET_STRING &&
            !X509_keyid_set1(certificate.get(), keyId->value.octet_string->data, keyId->value.octet_string->length))
        {
            return Fail("out of memory");
        }
        const ASN1_TYPE* name = PKCS12_SAFEBAG_get0_attr(bag, NID_friendlyName);
        if (name != nullptr && name->type == V_ASN1_BMPSTRING)
        {
            unsigned char* text = nullptr;
            ERR_set_mark();
            const int length = ASN1_STRING_to_UTF8(&text, name->value.bmpstring);
            ERR_pop_to_mark();
            const detail::OpenSslMemoryPointer owned(text);
            // X509_alias_set1 copies the text, so the converted buffer can be freed at the end of
            // this block. A name that does not convert has a negative length and leaves the
            // certificate without an alias.
            if (length >= 0 && !X509_alias_set1(certificate.get(), text, length))
            {
                return Fail("out of memory");
            }
        }
        if (!sk_X509_push(certificates_.get(), certificate.get()))
        {
            return Fail("out of memory");
        }
        // Released only after the push has succeeded, so that a failed push still frees the
        // certificate.
        certificate.release();
        return true;
    }

    // The certificate that matches the key, the others in file order as the chain.
    void TakeCertificatesAndFinish()
    {
        Pkcs12Contents& contents = reading_.contents;
        // Shifting from the front keeps the file order. With the certificates CA, leaf and root
        // and the leaf's key, the leaf becomes the certificate and the chain is CA, root.
        while (sk_X509_num(certificates_.get()) > 0)
        {
            detail::OpenSslX509Pointer certificate(sk_X509_shift(certificates_.get()));
            // Once a match is found the test is skipped, so a second certificate for the same key
            // goes to the chain. Without a key all of them do.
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
            }
            if (contents.chain == nullptr || !sk_X509_push(contents.chain.get(), certificate.get()))
            {
                Fail("out of memory");
                return;
            }
            certificate.release();
        }
        if (contents.key == nullptr || contents.certificate == nullptr)
        {
            // Must be set before Fail, which itself settles the answer. It is true only when
            // nothing but the missing key or certificate stands against the file.
            reading_.incomplete = !settled_;
            Fail(contents.key == nullptr ? "holds no private key"
                 : contents.chain != nullptr ? "holds no certificate for its private key"
                                             : "holds no certificate");
        }
    }

    void Decide()
    {
        // Stored before the early return, so that a failed reading reports its work as well.
        reading_.work = budget_.Total();
        if (settled_)
        {
            return;
        }
        // Reached only when nothing failed, so a refusal that was not final now decides the
        // outcome.
        if (firstRefusal_ != Pkcs12Reading::NoJudgement)
        {
            reading_.outcome = Pkcs12Reading::Outcome::NotCompliant;
            reading_.reason = RefusalReason(reading_.listing[firstRefusal_]);
            reading_.decidingJudgement = firstRefusal_;
            return;
        }
        reading_.outcome = Pkcs12Reading::Outcome::Compliant;
    }

    const FipsPolicy& policy_;
    const Pkcs12Password& password_;
    const Core::ConstBufferDescriptor der_;
    const bool everything_;
    Pkcs12Reading& reading_;
    KeyDerivationBudget budget_;
    SelectedPassword selected_;
    // Holds the certificates in file order until they are paired with the key.
    detail::OpenSslX509StackPointer certificates_;
    bool settled_ = false;
    // Ends the reading itself, while settled_ only fixes the answer; either can be set without the
    // other.
    bool stopped_ = false;
    std::size_t firstRefusal_ = Pkcs12Reading::NoJudgement;
};

} // namespace

Pkcs12Reading Pkcs12ContainerReader::Read(Core::ConstBufferDescriptor der, const std::wstring& password,
                                          const FipsPolicy& policy, Extent extent)
{
    Pkcs12Reading reading;
    if (der.size == 0)
    {
        reading.reason = "empty file, not a PKCS#12 file";
        return reading;
    }
    // Besides sparing the work, this limit keeps the later casts of the size to long in range:
    // 16777216 fits even where long has 32 bits.
    if (der.size > MaxFileSize)
    {
        reading.reason = "larger than " + std::to_string(MaxFileSize) + " bytes, not a PKCS#12 file";
        return reading;
    }
    HmacDigestTable::RegisterWithOpenSsl();
    ERR_set_mark();
    // d2i_PKCS12 advances the pointer it is given, so a copy is passed and der still starts at the
    // first byte for the PBMAC1 check.
    const unsigned char* cursor = der.data;
    const detail::OpenSslPkcs12Pointer container(d2i_PKCS12(nullptr, &cursor, static_cast<long>(der.size)));
    if (container == nullptr)
    {
        ERR_pop_to_mark();
        reading.reason = "not a PKCS#12 file";
        return reading;
    }
    const Pkcs12Password forms(password);
    Walk(policy, forms, der, extent, reading).Run(container.get());
    ERR_pop_to_mark();
    return reading;
}

}} // namespace Torvex::Pkcs12
