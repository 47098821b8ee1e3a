/*
 * Judges a private key and its certificates as a FIPS-mode TLS server and client of one standard
 * would, without opening a connection. Judge builds the policy and the chain, bundles them with
 * the key, the leaf and one moment in time, and passes that bundle to one function per check. Each
 * function answers with what it found and, on a refusal, the reason. No check stops the ones after
 * it, so a file without a certificate still gets a full list of results. The object keeps the
 * results, the standard and the days left, and answers later questions from these alone.
 */
#include "Tls/TlsReadiness.h"

#include "Tls/TlsChain.h"
#include "Tls/TlsKeyFacts.h"
#include "Tls/TlsPolicy.h"
#include "Crypto/OpenSslPointer.h"

#include <openssl/asn1.h>
#include <openssl/bio.h>
#include <openssl/err.h>
#include <openssl/objects.h>
#include <openssl/x509v3.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <ctime>
#include <iterator>
#include <string>
#include <utility>

namespace Torvex { namespace Tls {

using Crypto::FipsStandard;

namespace {

using AsnTimePointer = Crypto::detail::OpenSslPointer<ASN1_TIME, ASN1_TIME_free>;
using ExtendedKeyUsagePointer =
    Crypto::detail::OpenSslPointer<EXTENDED_KEY_USAGE, EXTENDED_KEY_USAGE_free>;

// Nothing judged here is an error of the caller's: the thread's error queue stays as it was.
class ErrorQueueMark
{
public:
    // The mark set here and the pop in the destructor must stay paired: the pop drops the errors
    // queued since the mark and leaves older ones in place.
    ErrorQueueMark()
    {
        ERR_set_mark();
    }
    ~ErrorQueueMark()
    {
        ERR_pop_to_mark();
    }
    // A copy would pop a second time for a single mark and could drop errors that belong to the
    // caller.
    ErrorQueueMark(const ErrorQueueMark&) = delete;
    ErrorQueueMark& operator=(const ErrorQueueMark&) = delete;
};

constexpr const char* noCertificate = "the file holds no certificate for the key";

// What the checks share for the length of one Judge call. The key and the leaf are borrowed and
// either may be null, so each check that uses them tests first. The policy and the chain are
// references to locals of Judge, so a Context must not outlive that call.
struct Context
{
    EVP_PKEY* key;
    X509* leaf;
    const TlsPolicy& policy;
    const TlsChain& chain;
    // Read once, so the leaf, the issuers and the days left are judged at the same instant.
    std::time_t now;
};

TlsCheckResult Pass(TlsCheck check, std::string found)
{
    return {check, TlsCheckOutcome::Pass, std::move(found), std::string(), std::string()};
}

// The outsideName carries text taken from a certificate. It stays apart from the reason, which is
// built from this program's own words, so a caller can tell the two apart.
TlsCheckResult Fail(TlsCheck check, std::string found, std::string reason, std::string outsideName = std::string())
{
    return {check, TlsCheckOutcome::Fail, std::move(found), std::move(reason), std::move(outsideName)};
}

// A distinguished name on one line (RFC 2253 order), its UTF-8 kept: outside text.
std::string NameText(const X509_NAME* name)
{
    const Crypto::detail::OpenSslBioPointer sink(BIO_new(BIO_s_mem()));
    // Clearing the ESC_MSB flag is what keeps non-ASCII letters readable instead of turning them
    // into hex escapes; the other RFC 2253 escapes still apply. A failure gives an empty string,
    // so a name that cannot be printed does not stop the check.
    if (sink == nullptr || name == nullptr
        || X509_NAME_print_ex(sink.get(), name, 0, XN_FLAG_RFC2253 & ~ASN1_STRFLGS_ESC_MSB) < 0)
    {
        return std::string();
    }
    char* data = nullptr;
    // The data pointer leads into memory that the BIO owns and carries no terminator to rely on,
    // so the text is copied by length before sink is released.
    const long length = BIO_get_mem_data(sink.get(), &data);
    return length > 0 && data != nullptr ? std::string(data, static_cast<std::size_t>(length)) : std::string();
}

std::string SubjectText(const X509* certificate)
{
    return NameText(X509_get_subject_name(certificate));
}

// "2026-12-18T03:30:00Z", or "unreadable".
std::string TimeText(const ASN1_TIME* time)
{
    std::tm parts{};
    // The null test has to come first: ASN1_TIME_to_tm takes a null time to mean the current time
    // and would report a date the certificate does not hold.
    if (time == nullptr || ASN1_TIME_to_tm(time, &parts) != 1)
    {
        return "unreadable";
    }
    std::array<char, 80> text{};
    // struct tm counts years from 1900 and months from 0, so tm_year 126 and tm_mon 11 print as
    // 2026-12.
    std::snprintf(text.data(), text.size(), "%04d-%02d-%02dT%02d:%02d:%02dZ", parts.tm_year + 1900, parts.tm_mon + 1,
                  parts.tm_mday, parts.tm_hour, parts.tm_min, parts.tm_sec);
    return text.data();
}

// Why a certificate is outside its validity at `now`, or nullptr when it is inside it.
const char* OutsideValidity(const X509* certificate, std::time_t now)
{
    // X509_cmp_time gives -1 when the certificate's time is earlier than or equal to now, 1 when
    // it is later and 0 when it cannot be read. A certificate is therefore valid in the very
    // second of its notBefore and expired in the very second of its notAfter.
    const int notBefore = X509_cmp_time(X509_get0_notBefore(certificate), &now);
    const int notAfter = X509_cmp_time(X509_get0_notAfter(certificate), &now);
    // Zero means an error here, not equality, so it must be handled before the signs are read.
    if (notBefore == 0 || notAfter == 0)
    {
        return "its validity dates cannot be read";
    }
    if (notBefore > 0)
    {
        return "it is not yet valid";
    }
    return notAfter < 0 ? "it has expired" : nullptr;
}

// Judges the key by itself, through the facts drawn from it and the policy's answer. Whether it
// fits the certificate is left to CheckKeyMatch, so a weak key that matches and a strong key that
// does not give different findings.
TlsCheckResult CheckServerKey(const Context& context)
{
    if (context.key == nullptr)
    {
        return Fail(TlsCheck::ServerKey, "no private key", "the file holds no private key");
    }
    const TlsKeyFacts facts = TlsKeyFacts::Of(context.key);
    const char* refusal = context.policy.RefuseServerKey(facts);
    return refusal == nullptr ? Pass(TlsCheck::ServerKey, facts.Describe())
                              : Fail(TlsCheck::ServerKey, facts.Describe(), refusal);
}

TlsCheckResult CheckKeyMatch(const Context& context)
{
    if (context.leaf == nullptr)
    {
        return Fail(TlsCheck::KeyMatch, "no certificate", noCertificate);
    }
    const EVP_PKEY* certificateKey = X509_get0_pubkey(context.leaf);
    const std::string found = "certificate key: " + TlsKeyFacts::Of(certificateKey).Describe();
    // EVP_PKEY_eq compares public parts and returns 1 only for a match; different key types or an
    // unsupported comparison give negative values, so the result must be compared with 1 and not
    // used as a boolean. A missing private key also ends in the failure below.
    if (context.key != nullptr && certificateKey != nullptr && EVP_PKEY_eq(certificateKey, context.key) == 1)
    {
        return Pass(TlsCheck::KeyMatch, found);
    }
    return Fail(TlsCheck::KeyMatch, found,
                "the private key does not belong to the certificate: the server cannot start (\"key values "
                "mismatch\")");
}

TlsCheckResult CheckValidity(const Context& context)
{
    if (context.leaf == nullptr)
    {
        return Fail(TlsCheck::Validity, "no certificate", noCertificate);
    }
    const std::string found = "valid from " + TimeText(X509_get0_notBefore(context.leaf)) + " to "
                              + TimeText(X509_get0_notAfter(context.leaf));
    // Covers the leaf only; CheckChain applies the same test to the issuers.
    const char* outside = OutsideValidity(context.leaf, context.now);
    return outside == nullptr ? Pass(TlsCheck::Validity, found)
                              : Fail(TlsCheck::Validity, found,
                                     std::string("the client refuses the certificate: ") + outside);
}

struct UsageName
{
    std::uint32_t bit;
    const char* name;
};

// The order of this table is the order in which the usages appear in the finding, for example
// "keyUsage: digitalSignature keyEncipherment".
constexpr UsageName keyUsageNames[] = {
    {KU_DIGITAL_SIGNATURE, "digitalSignature"}, {KU_NON_REPUDIATION, "nonRepudiation"},
    {KU_KEY_ENCIPHERMENT, "keyEncipherment"},   {KU_DATA_ENCIPHERMENT, "dataEncipherment"},
    {KU_KEY_AGREEMENT, "keyAgreement"},         {KU_KEY_CERT_SIGN, "keyCertSign"},
    {KU_CRL_SIGN, "cRLSign"},                   {KU_ENCIPHER_ONLY, "encipherOnly"},
    {KU_DECIPHER_ONLY, "decipherOnly"},
};

// The usages a client's check of a TLS server certificate accepts (any one of them).
constexpr std::uint32_t serverKeyUsages = KU_DIGITAL_SIGNATURE | KU_KEY_ENCIPHERMENT | KU_KEY_AGREEMENT;

// Applies two tests in turn. The first asks whether a client accepts the certificate for a server
// at all, and failing it is final. The second asks whether TLS 1.2 can work with this kind of key
// when digitalSignature is missing. A certificate with keyEncipherment alone passes the first, and
// the policy decides the second.
TlsCheckResult CheckKeyUsage(const Context& context)
{
    if (context.leaf == nullptr)
    {
        return Fail(TlsCheck::KeyUsage, "no certificate", noCertificate);
    }
    const std::uint32_t usage = X509_get_key_usage(context.leaf);
    // Without the extension X509_get_key_usage returns a value with every bit set, so the flag is
    // what tells "no restriction" from "all usages named". Dropping this test would list usages
    // the certificate does not contain.
    if ((X509_get_extension_flags(context.leaf) & EXFLAG_KUSAGE) == 0)
    {
        return Pass(TlsCheck::KeyUsage, "no keyUsage extension");
    }
    std::string found = "keyUsage:";
    for (const UsageName& name : keyUsageNames)
    {
        if ((usage & name.bit) != 0)
        {
            found += std::string(" ") + name.name;
        }
    }
    if ((usage & serverKeyUsages) == 0)
    {
        return Fail(TlsCheck::KeyUsage, found,
                    "the client refuses the certificate (\"unsuitable certificate purpose\"): a TLS server needs "
                    "digitalSignature, keyEncipherment or keyAgreement");
    }
    // The server picks its suites by the certificate's key.
    const char* tls12 =
        (usage & KU_DIGITAL_SIGNATURE) != 0
            ? nullptr
            : context.policy.Tls12NeedsDigitalSignature(TlsKeyFacts::Of(X509_get0_pubkey(context.leaf)).kind);
    if (tls12 == nullptr)
    {
        return Pass(TlsCheck::KeyUsage, found);
    }
    TlsCheckResult result = Fail(TlsCheck::KeyUsage, found, tls12);
    // The refusal concerns TLS 1.2 alone. Where the standard also has TLS 1.3 the result is
    // lowered from Fail to Tls13Only, which still counts as a finding but lets CompletesTls13
    // answer true.
    if (context.policy.SpeaksTls13())
    {
        result.outcome = TlsCheckOutcome::Tls13Only;
    }
    return result;
}

std::string ExtendedUsageText(X509* leaf)
{
    // X509_get_ext_d2i decodes a fresh copy that the caller must free, which the pointer type does
    // with its stack-aware deleter.
    const ExtendedKeyUsagePointer usages(
        static_cast<EXTENDED_KEY_USAGE*>(X509_get_ext_d2i(leaf, NID_ext_key_usage, nullptr, nullptr)));
    std::string text = "extendedKeyUsage:";
    // An extension that cannot be decoded gives null, and the text then holds just the heading.
    const int count = usages == nullptr ? 0 : sk_ASN1_OBJECT_num(usages.get());
    for (int index = 0; index < count; ++index)
    {
        const ASN1_OBJECT* usage = sk_ASN1_OBJECT_value(usages.get(), index);
        const int nid = OBJ_obj2nid(usage);
        std::array<char, 128> numeric{};
        // A usage OpenSSL has no name for shows as its dotted number: digits and dots only.
        const char* name = nid != NID_undef ? OBJ_nid2sn(nid) : nullptr;
        // The final argument 1 asks for the dotted form. The name may point into numeric, which
        // lives for one pass of the loop, so it is appended to text within the same pass.
        if (name == nullptr && OBJ_obj2txt(numeric.data(), static_cast<int>(numeric.size()), usage, 1) > 0)
        {
            name = numeric.data();
        }
        text += std::string(" ") + (name != nullptr ? name : "unreadable");
    }
    return text;
}

TlsCheckResult CheckExtendedKeyUsage(const Context& context)
{
    if (context.leaf == nullptr)
    {
        return Fail(TlsCheck::ExtendedKeyUsage, "no certificate", noCertificate);
    }
    // A certificate without this extension is not limited to particular purposes, so its absence
    // passes.
    if ((X509_get_extension_flags(context.leaf) & EXFLAG_XKUSAGE) == 0)
    {
        return Pass(TlsCheck::ExtendedKeyUsage, "no extendedKeyUsage extension");
    }
    const std::string found = ExtendedUsageText(context.leaf);
    // The client's test: serverAuth, or one of the old server-gated-cryptography usages;
    // anyExtendedKeyUsage does not count.
    if ((X509_get_extended_key_usage(context.leaf) & (XKU_SSL_SERVER | XKU_SGC)) != 0)
    {
        return Pass(TlsCheck::ExtendedKeyUsage, found);
    }
    return Fail(TlsCheck::ExtendedKeyUsage, found,
                "the client refuses the certificate (\"unsuitable certificate purpose\"): extendedKeyUsage does not "
                "name serverAuth");
}

// The digest of a certificate's signature, or for EdDSA the key type; NID_undef when unknown.
int SignatureAlgorithm(X509* certificate)
{
    int digest = NID_undef;
    int keyType = NID_undef;
    // EdDSA hashes internally and reports no separate digest, so the key type stands in for it.
    // That matches what TlsPolicy::RefuseSignature expects as its argument.
    if (X509_get_signature_info(certificate, &digest, &keyType, nullptr, nullptr) != 1)
    {
        return NID_undef;
    }
    return digest != NID_undef ? digest : keyType;
}

std::string AlgorithmText(int nid)
{
    // NID_undef has a short name of its own in OpenSSL, "UNDEF", so it is caught before the lookup
    // to show "unknown" instead.
    const char* name = nid != NID_undef ? OBJ_nid2sn(nid) : nullptr;
    return name != nullptr ? name : "unknown";
}

// Asks the policy about signatures and issuer keys along the chain, leaf first. With a leaf, an
// intermediate and a self-signed root, the signatures at index 0 and 1 are judged and the keys at
// index 1 and 2. The leaf's own key is not judged here, since CheckServerKey looks at the server's
// key. Whether the signatures verify is the business of CheckChain.
TlsCheckResult CheckSignatureStrength(const Context& context)
{
    const std::vector<X509*>& chain = context.chain.Certificates();
    if (chain.empty())
    {
        return Fail(TlsCheck::SignatureStrength, "no certificate", noCertificate);
    }
    // A self-signed top is the client's trust anchor: its own signature is never checked.
    const std::size_t checkedSignatures = context.chain.EndsSelfSigned() ? chain.size() - 1 : chain.size();
    std::string signatures;
    std::string issuerKeys;
    std::string reason;
    std::string outsideName;
    for (std::size_t index = 0; index < chain.size(); ++index)
    {
        const std::string which = index == 0 ? "the leaf certificate" : "an issuer certificate";
        if (index < checkedSignatures)
        {
            const int algorithm = SignatureAlgorithm(chain[index]);
            signatures += (signatures.empty() ? "" : ", ") + AlgorithmText(algorithm);
            const char* refusal = context.policy.RefuseSignature(algorithm);
            // Only the first refusal becomes the reason, yet the loop runs on so that the finding
            // lists the whole chain. For one certificate the signature is asked about before the
            // key, so a refused signature wins over a refused key.
            if (refusal != nullptr && reason.empty())
            {
                reason = "the signature on " + which + " (" + AlgorithmText(algorithm) + "): " + refusal;
                // The reason already says "the leaf certificate", so a subject is added for
                // issuers only.
                outsideName = index == 0 ? std::string() : SubjectText(chain[index]);
            }
        }
        if (index > 0)
        {
            const TlsKeyFacts issuer = TlsKeyFacts::Of(X509_get0_pubkey(chain[index]));
            issuerKeys += (issuerKeys.empty() ? "" : "; ") + issuer.Describe();
            const char* refusal = context.policy.RefuseIssuerKey(issuer);
            if (refusal != nullptr && reason.empty())
            {
                reason = "the key of an issuer certificate (" + issuer.Describe() + "): " + refusal;
                outsideName = SubjectText(chain[index]);
            }
        }
    }
    // A lone self-signed leaf has no signature to check and no issuer, and reads "signatures: none
    // checked; issuer keys: none".
    const std::string found = "signatures: " + (signatures.empty() ? std::string("none checked") : signatures)
                              + "; issuer keys: " + (issuerKeys.empty() ? std::string("none") : issuerKeys);
    return reason.empty() ? Pass(TlsCheck::SignatureStrength, found)
                          : Fail(TlsCheck::SignatureStrength, found, reason, outsideName);
}

// Walks from the leaf upwards and stops at the first link that breaks, then looks at how the chain
// ends. A single self-signed certificate skips the loop and passes.
TlsCheckResult CheckChain(const Context& context)
{
    const std::vector<X509*>& chain = context.chain.Certificates();
    if (chain.empty())
    {
        return Fail(TlsCheck::Chain, "no certificate", noCertificate);
    }
    const std::string count = std::to_string(chain.size()) + (chain.size() == 1 ? " certificate" : " certificates");
    // Starts at 1 because each pass judges an issuer together with the certificate below it, at
    // index - 1.
    for (std::size_t index = 1; index < chain.size(); ++index)
    {
        X509* issuer = chain[index];
        EVP_PKEY* issuerKey = X509_get0_pubkey(issuer);
        // X509_verify returns 0 for a wrong signature and a negative value for other errors, so
        // anything but 1 is a failure.
        if (issuerKey == nullptr || X509_verify(chain[index - 1], issuerKey) != 1)
        {
            return Fail(TlsCheck::Chain, count,
                        "the client refuses the chain (\"certificate signature failure\"): a signature does not "
                        "verify with the key of its issuer",
                        SubjectText(issuer));
        }
        // Zero means not a CA; the nonzero values tell apart several ways of being accepted as
        // one, so the test is against 0 and not for 1.
        if (X509_check_ca(issuer) == 0)
        {
            return Fail(TlsCheck::Chain, count,
                        "the client refuses the chain (\"invalid CA certificate\"): an issuer is not a CA "
                        "certificate",
                        SubjectText(issuer));
        }
        if (const char* outside = OutsideValidity(issuer, context.now))
        {
            return Fail(TlsCheck::Chain, count,
                        std::string("the client refuses the chain: an issuer certificate is outside its validity, ")
                            + outside,
                        SubjectText(issuer));
        }
    }
    if (context.chain.EndsSelfSigned())
    {
        return Pass(TlsCheck::Chain, count + " up to a self-signed certificate");
    }
    X509* top = chain.back();
    // Subject and issuer are the same here although the chain does not count as self-signed.
    // Without this branch the operator would be told to look for an issuer whose name is already
    // on the last certificate.
    if (X509_NAME_cmp(X509_get_subject_name(top), X509_get_issuer_name(top)) == 0)
    {
        return Fail(TlsCheck::Chain, count + ", the last names itself as its issuer",
                    "the client cannot build the chain: the top certificate names itself as issuer but does not "
                    "count as self-signed (its keyUsage lacks keyCertSign, or its key identifiers differ)",
                    SubjectText(top));
    }
    // Passes the issuer's name and not the top's own subject, since the issuer is the certificate
    // to be added.
    return Fail(TlsCheck::Chain, count + ", the last issued by a certificate the file does not hold",
                "the client cannot build the chain (\"unable to get local issuer certificate\"): the file does not "
                "hold the issuer named here",
                NameText(X509_get_issuer_name(top)));
}

// Gives the days left for display; the verdict on expiry comes from CheckValidity and not from
// this number.
std::optional<long> DaysUntil(const X509* leaf, std::time_t now)
{
    if (leaf == nullptr)
    {
        return std::nullopt;
    }
    const AsnTimePointer nowTime(ASN1_TIME_set(nullptr, now));
    int days = 0;
    int seconds = 0;
    if (nowTime == nullptr || ASN1_TIME_diff(&days, &seconds, nowTime.get(), X509_get0_notAfter(leaf)) != 1)
    {
        return std::nullopt;
    }
    // ASN1_TIME_diff cuts towards zero and gives days and seconds the same sign, so a negative
    // rest takes one more day off. With 36 hours left it yields 1 and 43200, giving 1; one hour
    // after expiry it yields 0 and -3600, giving -1.
    return static_cast<long>(days) - (seconds < 0 ? 1 : 0);
}

} // namespace

TlsReadiness::TlsReadiness(FipsStandard standard, std::vector<TlsCheckResult> checks,
                           std::optional<long> daysUntilExpiry)
    : standard_(standard), checks_(std::move(checks)), daysUntilExpiry_(daysUntilExpiry)
{
}

TlsReadiness TlsReadiness::Judge(EVP_PKEY* key, X509* leaf, const STACK_OF(X509)* others, FipsStandard standard,
                                 std::chrono::system_clock::time_point now)
{
    // Declared first so that it is destroyed last, after the chain and the checks have finished
    // with OpenSSL.
    const ErrorQueueMark mark;
    const TlsPolicy policy(standard);
    const TlsChain chain = TlsChain::Build(leaf, others, policy);
    const Context context{key, leaf, policy, chain, std::chrono::system_clock::to_time_t(now)};
    // The order must follow TlsCheck, as Checks and Findings promise it to their callers.
    std::vector<TlsCheckResult> checks{CheckServerKey(context),        CheckKeyMatch(context),
                                       CheckValidity(context),         CheckKeyUsage(context),
                                       CheckExtendedKeyUsage(context), CheckSignatureStrength(context),
                                       CheckChain(context)};
    return TlsReadiness(standard, std::move(checks), DaysUntil(leaf, context.now));
}

// Returns copies in the order of checks_, so the list stays valid after this object is gone.
std::vector<TlsCheckResult> TlsReadiness::Findings() const
{
    std::vector<TlsCheckResult> findings;
    std::copy_if(checks_.begin(), checks_.end(), std::back_inserter(findings),
                 [](const TlsCheckResult& check) { return !check.Passed(); });
    return findings;
}

bool TlsReadiness::Ready() const
{
    return std::all_of(checks_.begin(), checks_.end(), [](const TlsCheckResult& check) { return check.Passed(); });
}

// The same as Ready because a Tls13Only result does not pass, and that outcome is exactly a TLS
// 1.2 failure.
bool TlsReadiness::CompletesTls12() const
{
    return Ready();
}

// Needs a standard that has TLS 1.3 and no outright Fail. A Tls13Only result is allowed, so this
// can be true while Ready is false.
bool TlsReadiness::CompletesTls13() const
{
    return TlsPolicy(standard_).SpeaksTls13()
           && std::none_of(checks_.begin(), checks_.end(),
                           [](const TlsCheckResult& check) { return check.outcome == TlsCheckOutcome::Fail; });
}

}} // namespace Torvex::Tls
