#pragma once

#include "Quorvel/QuorvelCommandLine.h"
#include "Quorvel/Verdict.h"
#include "Logging/LogLevel.h"
#include "Pkcs12/Judgement.h"
#include "Pkcs12/Pkcs12Reading.h"
#include "Tls/TlsReadiness.h"
#include "Core/WipedString.h"

#include <boost/filesystem/path.hpp>

#include <exception>
#include <optional>
#include <string>
#include <vector>

namespace Torvex { namespace Quorvel {

class FailureReason;

// What every command does the same way: passwords from standard input or the console, FIPS mode,
// opening a file as /validate does, judging a failure, and the answer on standard output with
// its reason on standard error.
class CommandContext
{
public:
    // The log's words for a certificate file that cannot be read (missing, a folder, too large).
    static constexpr const char* ReadFailedMessage = "Failed to read the certificate file";

    explicit CommandContext(const QuorvelCommandLine& line) : line_(line) {}

    const QuorvelCommandLine& Line() const { return line_; }

    // Runs the self-tests and switches FIPS mode on; false (after saying why) when it cannot.
    bool EnableFipsMode() const;
    // One line of standard input into `password`; false after saying why, naming it `what` and
    // the missing line `missing`.
    bool ReadStandardInputPassword(Core::WipedWString& password, const std::string& what,
                                   const std::string& missing) const;
    // A password line from standard input, prompting on a console without echo; false after
    // saying why.
    bool ReadConsolePassword(const std::string& prompt, Core::WipedWString& password) const;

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
    // The verdict and reason of the failure in flight (called from a catch block), logged; `file`
    // is the file the reason names.
    static Verdict JudgeFailure(const std::string& file, FailureReason& reason);
    // The reason of a failure, logged with the exception's description under `message`.
    static FailureReason RecordFailure(const char* message, const std::exception& error, const std::string& file);
    static FailureReason RecordUnknownFailure(const std::string& file);
    // The reading a failure to open a container carries; NULL for any other failure.
    static const Pkcs12::Pkcs12Reading* ReadingOf(const std::exception& error);
    static void Log(Logging::LogLevel level, const std::string& message);
    static void Log(Logging::LogLevel level, const std::exception& error, const std::string& message);

    // A progress line on standard output; none with -json.
    void Progress(const std::string& line) const;
    // The result line, or the JSON object, with the reading's judgements for -explain, and the
    // reason line.
    void Answer(const std::string& file, Verdict verdict, const FailureReason& reason,
                const std::vector<Pkcs12::Judgement>& listing, const std::optional<Tls::TlsReadiness>& tls) const;
    // The reason on standard error, then the usage line.
    static void UsageError(const std::string& reason);
    // "quorvel: <reason>" on standard error; nothing for an empty reason.
    static void WriteReason(const FailureReason& reason);
    static void PrintUsage();

private:
    const QuorvelCommandLine& line_;
};

}} // namespace Torvex::Quorvel
