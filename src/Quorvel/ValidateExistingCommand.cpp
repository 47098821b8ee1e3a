/*
 * Checks the certificate named by the stored settings and answers with a verdict that is also the
 * exit code. FIPS mode is switched on first, then the settings are read and the certificate is
 * loaded through a loader that remembers its path. Success is the absence of an exception: the
 * verdict starts as Compliant and changes only through the optional TLS check or a handler. All
 * paths after the FIPS step end in one call of Answer, which gets the verdict, the reason, the
 * algorithm listing and the TLS result.
 */
#include "Quorvel/CommandContext.h"
#include "Quorvel/FailureReason.h"
#include "Vorn/TlsCertificateManager.h"
#include "Vorn/VornTlsCertificateFileLoader.h"
#include "Vorn/VornTlsCertificateRegistryValues.h"
#include "Pkcs12/X509CertificateAndPrivateKeyOpenSsl.h"
#include "Crypto/OpenSslPointer.h"
#include "Crypto/X509CertificateOpenSsl.h"
#include "Crypto/X509KeyOpenSsl.h"
#include "Core/CommandLinePath.h"

#include <boost/pointer_cast.hpp>

namespace Torvex { namespace Quorvel {

namespace {

// Where the stored settings live, in words that hold on every platform.
const char* const StoredSettingsName = "HKEY_LOCAL_MACHINE\\Software\\Torvex";

// Keeps the stored certificate's path, for the reason of a failure.
class RecordingFileLoader : public Vorn::VornTlsCertificateFileLoader
{
public:
    boost::shared_ptr<Core::SimpleBuffer> DoLoad(boost::filesystem::path path) override
    {
        // Recorded before the load, so the path is known even when loading throws, and before
        // std::move may empty it.
        file = Core::CommandLinePath::Text(path);
        return VornTlsCertificateFileLoader::DoLoad(std::move(path));
    }

    std::string file;
};

// -tls for the stored certificate: its key and chain as OpenSSL objects.
Verdict JudgeStoredTls(const CommandContext& context, const Pkcs12::X509CertificateAndPrivateKeyOpenSsl& container, const std::string& file, Verdict verdict,
    FailureReason& reason, std::optional<Tls::TlsReadiness>& tls)
{
    const auto certificate = boost::dynamic_pointer_cast<Crypto::X509CertificateOpenSsl>(container.GetCertificate());
    const auto key = boost::dynamic_pointer_cast<Crypto::X509KeyOpenSsl>(container.GetPrivateKey());
    // Each cast gives null for a missing object as well as for one of another kind. The verdict
    // then passes through unchanged and `tls` stays empty.
    if (!certificate || !key)
    {
        return verdict;
    }
    const Crypto::detail::OpenSslX509Pointer leaf(certificate->GetX509Copy());
    const Crypto::detail::OpenSslEvpPKeyPointer privateKey(key->GetEvpPKey());
    const Crypto::detail::OpenSslX509StackPointer others(sk_X509_new_null());
    for (const auto& link : certificate->GetChain())
    {
        const auto other = boost::dynamic_pointer_cast<Crypto::X509CertificateOpenSsl>(link);
        Crypto::detail::OpenSslX509Pointer copy(other ? other->GetX509Copy() : nullptr);
        // sk_X509_push returns the new number of elements, or 0 on failure. Only after a success
        // does the stack hold the pointer, so only then may `copy` let go of it; otherwise `copy`
        // still frees the certificate. A link of another kind gives a null copy and is skipped.
        if (copy != nullptr && others != nullptr && sk_X509_push(others.get(), copy.get()) > 0)
        {
            copy.release();
        }
    }
    return context.JudgeTls(privateKey.get(), leaf.get(), others.get(), file, verdict, reason, tls);
}

} // namespace

// /validate-existing: the certificate the product stored on the machine, with its stored password.
int RunValidateExisting(CommandContext& context)
{
    // Has to come before the certificate is opened, so that the load runs under FIPS mode. A
    // failure returns 1 without calling Answer.
    if (!context.EnableFipsMode())
    {
        return 1;
    }
    const QuorvelCommandLine& line = context.Line();
    Verdict verdict = Verdict::Compliant;
    FailureReason reason;
    // Lives outside the try because the handlers and the final Answer still need the recorded
    // path.
    RecordingFileLoader loader;
    std::vector<Pkcs12::Judgement> listing;
    std::optional<Tls::TlsReadiness> tls;
    // Until the stored certificate is read, a failure concerns the stored settings.
    const auto file = [&loader] { return loader.file.empty() ? std::string(StoredSettingsName) : loader.file; };
    try
    {
        context.Progress("Retrieving current certificate settings\n");
        Vorn::VornTlsCertificateRegistryValues values;
        context.Progress("Trying to load existing certificate...\n");
        const auto opened = Vorn::TlsCertificateManager::GetTlsCertificate(&values, &loader);
        // Nothing stored is not a failure: the verdict stays Compliant and the exit code is 0. The
        // cast below then gives null, so both the listing and the TLS check are skipped.
        if (!opened)
        {
            // Compliant as designed (the product then uses no certificate), but worth a word.
            reason = FailureReason(StoredSettingsName, "no stored settings (nothing to check)");
        }
        const auto* container = dynamic_cast<const Pkcs12::X509CertificateAndPrivateKeyOpenSsl*>(opened.get());
        if (container != nullptr && container->GetReading() != nullptr)
        {
            listing = container->GetReading()->listing;
        }
        if (container != nullptr && line.tls)
        {
            verdict = JudgeStoredTls(context, *container, loader.file, verdict, reason, tls);
        }
    }
    catch (const std::exception& error)
    {
        // A load that failed has no container to ask, so the listing is taken from the reading
        // attached to the exception, if there is one. It is copied here because the exception ends
        // with the handler.
        if (const Pkcs12::Pkcs12Reading* reading = CommandContext::ReadingOf(error))
        {
            listing = reading->listing;
        }
        // The error is not passed along; inside the handler it is still the current exception, so
        // this call must not move behind the try block.
        verdict = CommandContext::JudgeFailure(file(), reason);
    }
    catch (...)
    {
        verdict = CommandContext::JudgeFailure(file(), reason);
    }
    // Gets the recorded path itself, which is empty when no certificate was loaded, and not the
    // settings name that file() falls back to.
    context.Answer(loader.file, verdict, reason, listing, tls);
    return static_cast<int>(verdict);
}

}} // namespace Torvex::Quorvel
