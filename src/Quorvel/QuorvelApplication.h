#pragma once

#include "Application/IApplication.h"
#include "Pkcs12/Judgement.h"
#include "Tls/TlsReadiness.h"
#include "Crypto/FipsStandard.h"
#include "Core/WipedString.h"

#include <boost/filesystem/path.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace Torvex {

namespace Crypto { struct OpenSslCryptographicException; }
namespace Pkcs12 { class X509CertificateAndPrivateKeyOpenSsl; }
class FailureReason;

// The tool: switches FIPS mode on, then opens the PKCS#12 file named on the command line
// (/validate path pass) or the certificate the product stored on the machine
// (/validate-existing) and answers 0 compliant, 1 not compliant, 2 not validated. /convert writes
// a copy of a PKCS#12 file that the target standard accepts and answers for the copy.
class QuorvelApplication : public Application::IApplication
{
public:
    // The answer, which is also the exit code.
    enum class Verdict
    {
        Compliant = 0,
        NotCompliant = 1,
        NotValidated = 2,
    };

    QuorvelApplication();
    ~QuorvelApplication() override;

    std::string GetName() const override;
    Application::ParseArgumentsResult ParseArguments(const std::vector<std::wstring>& arguments) override;
    int Run() override;

    // NotCompliant when the failure is a reading of a container that FIPS mode refuses, else
    // NotValidated.
    static Verdict ClassifyOpenSslFailure(const Crypto::OpenSslCryptographicException& error);

private:
    void PrintUsage() const;
    // The reason on standard error, then the usage line.
    void UsageError(const std::string& reason) const;
    // Runs the self-tests and switches FIPS mode on; false (after saying why) when it cannot.
    bool EnableFipsMode() const;
    Verdict ValidateExisting();
    Verdict Validate();
    // An exit code: the copy's verdict, or 1 when FIPS mode cannot be switched on for its check.
    int Convert();
    // The passwords the command reads from standard input or the console (none for a password on
    // the command line); false after saying why.
    bool ReadPasswords();
    // The passwords /convert reads from standard input or the console; false after saying why.
    bool ReadConvertPasswords();
    // One line of standard input into `password`; false after saying why, naming it `what` and
    // the missing line `missing`.
    bool ReadStandardInputPassword(Core::WipedWString& password, const std::string& what,
                                   const std::string& missing) const;
    // Opens the file at `path` in FIPS mode as /validate does, named `shown` in the progress lines
    // and the reason; the reading's judgements go to `listing`, and with `tls` the TLS judgement of
    // what the file holds.
    Verdict ValidateFile(const std::string& shown, const boost::filesystem::path& path, const std::wstring& password,
                         FailureReason& reason, std::vector<Pkcs12::Judgement>& listing,
                         std::optional<Tls::TlsReadiness>* tls) const;
    // -tls: whether a TLS server in FIPS mode can serve with the key and certificates; a file that
    // opens (`verdict` compliant) but cannot serve is not compliant, with every finding in `reason`.
    Verdict JudgeTls(EVP_PKEY* key, X509* leaf, const STACK_OF(X509)* others, const std::string& file,
                     Verdict verdict, FailureReason& reason, std::optional<Tls::TlsReadiness>& tls) const;
    Verdict JudgeStoredTls(const Pkcs12::X509CertificateAndPrivateKeyOpenSsl& container, const std::string& file,
                           Verdict verdict, FailureReason& reason, std::optional<Tls::TlsReadiness>& tls) const;
    // The verdict and reason of the failure in flight (called from a catch block), logged; `file`
    // is the file the reason names.
    static Verdict JudgeFailure(const std::string& file, FailureReason& reason);
    // A progress line on standard output; none with -json.
    void Progress(const std::string& line) const;
    // The result line, or the JSON object, with the reading's judgements for -explain, and the
    // reason line.
    void Answer(const std::string& file, Verdict verdict, const FailureReason& reason,
                const std::vector<Pkcs12::Judgement>& listing, const std::optional<Tls::TlsReadiness>& tls) const;

    std::wstring certificatePath_;
    Core::WipedWString certificatePassword_;
    // /convert: the file to write and its password (the input's when no new one is asked for).
    std::wstring outputPath_;
    Core::WipedWString newPassword_;
    // The module the answer is for (-fips140-3), and the one a converted copy must pass.
    Crypto::FipsStandard standard_ = Crypto::FipsStandard::Fips1402;
    bool validateExisting_ = false;
    bool validate_ = false;
    bool convert_ = false;
    bool askNewPassword_ = false;
    bool overwrite_ = false;
    bool passwordFromStandardInput_ = false;
    bool explain_ = false;
    bool json_ = false;
    bool tls_ = false;
    bool help_ = false;
};

} // namespace Torvex
