/*
 * Checks PKCS#12 certificates against a FIPS standard from the command line: a named file, the
 * stored certificate, or a freshly converted copy. ParseArguments fills the member flags and
 * refuses bad combinations; Run then reads the passwords, switches FIPS mode on and starts one
 * flow, except that a conversion opens its input before the mode comes on. The flows draw on
 * ValidateFile, JudgeTls and JudgeFailure, which return a verdict and fill a reason passed by
 * reference. Answer prints the outcome, and the verdict's number becomes the exit code.
 */
#include "Quorvel/QuorvelApplication.h"

#include "Quorvel/CommandLineScrubber.h"
#include "Quorvel/FailureReason.h"
#include "Quorvel/JsonVerdict.h"
#include "Quorvel/QuorvelHelp.h"
#include "Registry/RegistryException.h"
#include "Tls/TlsReadiness.h"
#include "Quorvel/AtomicFileWriter.h"
#include "Utility/Framework/ConfigurationErrorsException.h"
#include "Utility/CommandLinePath.h"
#include "Utility/ConsoleOutput.h"
#include "Utility/Logging/Logger.h"
#include "Utility/FilesystemException.h"
#include "Utility/Security/CryptographicException.h"
#include "Utility/Security/OpenSslCryptographicException.h"
#include "Utility/OutsideText.h"
#include "Utility/PasswordLine.h"
#include "Utility/PreservedBytes.h"
#include "Utility/ReadFileToBuffer.h"
#include "Utility/ErrorInfo.h"
#include "Utility/Security/FipsMode.h"
#include "Utility/Security/OpenSslPointer.h"
#include "Utility/Security/X509CertificateOpenSsl.h"
#include "Utility/Security/X509KeyOpenSsl.h"
#include "Pkcs12/FipsPolicy.h"
#include "Pkcs12/Pkcs12ContainerReader.h"
#include "Pkcs12/Pkcs12Converter.h"
#include "Pkcs12/Pkcs12ReadingFailure.h"
#include "Pkcs12/X509CertificateAndPrivateKeyOpenSsl.h"
#include "Utility/StandardInputBytes.h"
#include "Vorn/PlainTextPasswordException.h"
#include "Vorn/TlsCertificateManager.h"
#include "Vorn/VornStorePlatform.h"
#include "Vorn/VornTlsCertificateFileLoader.h"
#include "Vorn/VornTlsCertificateRegistryValues.h"

#include <boost/exception/get_error_info.hpp>
#include <boost/filesystem/operations.hpp>
#include <boost/pointer_cast.hpp>

#include <chrono>
#include <string>

namespace Torvex {

namespace {

using Utility::Logger;
using Utility::LogLevel;

using Verdict = QuorvelApplication::Verdict;

// The result line of a verdict; only "not compliant" names the standard.
const char* ResultLine(Verdict verdict, Utility::Security::FipsStandard standard)
{
    // Each text ends in one line feed, which Answer cuts off for JSON. A value that matches no
    // case, possible because VerdictOf casts a number, ends at the last line and reads as not
    // validated.
    switch (verdict)
    {
    case Verdict::Compliant:
        return "Certificate validated successfully and is compliant\n";
    case Verdict::NotCompliant:
        return standard == Utility::Security::FipsStandard::Fips1403 ? "Certificate is not FIPS 140-3 compliant\n"
                                                                      : "Certificate is not FIPS 140-2 compliant\n";
    case Verdict::NotValidated:
        break;
    }
    return "Could not validate certificate, possibly invalid format or wrong passphrase\n";
}

// The level is tested before Log is called, but the caller has built the message by then, so a
// costly text is paid for even when its level is off.
void LogIfEnabled(LogLevel level, const std::string& message)
{
    Logger& logger = Logger::Instance();
    if (logger.IsEnabled(level))
    {
        logger.Log(level, message);
    }
}

void LogIfEnabled(LogLevel level, const std::exception& error, const std::string& message)
{
    Logger& logger = Logger::Instance();
    if (logger.IsEnabled(level))
    {
        logger.Log(level, error, message);
    }
}

const char* const ProgramName = "quorvel";
// The log's words for a certificate file that cannot be read (missing, a folder, too large).
const char* const ReadFailedMessage = "Failed to read the certificate file";
// Where the stored settings live, in words that hold on every platform.
const char* const StoredSettingsName = "HKEY_LOCAL_MACHINE\\Software\\Torvex";

// Keeps the stored certificate's path, for the reason of a failure.
class RecordingFileLoader : public Vorn::VornTlsCertificateFileLoader
{
public:
    boost::shared_ptr<Utility::SimpleBuffer> DoLoad(boost::filesystem::path path) override
    {
        // Noted before the load, so that a load that throws still leaves the path for the reason;
        // after the move on the next line the path could no longer be relied on.
        file = Utility::CommandLinePath::Text(path);
        return VornTlsCertificateFileLoader::DoLoad(std::move(path));
    }

    // Empty until a load is attempted; ValidateExisting takes that to mean that a failure concerns
    // the stored settings and not a file.
    std::string file;
};

// The verdict a reading of a container gives.
Verdict VerdictOf(const Pkcs12::Pkcs12Reading& reading)
{
    // The cast goes by number, so Verdict and Pkcs12Reading::Outcome must keep equal values for
    // equal meanings. Reordering one of them alone would still compile and would change results
    // and exit codes.
    return static_cast<Verdict>(static_cast<int>(reading.outcome));
}

// The reading a failure to open a container carries; NULL for any other failure.
const Pkcs12::Pkcs12Reading* ReadingOf(const std::exception& error)
{
    // The result points into what the exception holds, so it is good only while the exception
    // lives. Callers copy the listing or the outcome before they leave their handler.
    const auto* tagged = dynamic_cast<const boost::exception*>(&error);
    const boost::shared_ptr<const Pkcs12::Pkcs12Reading>* reading =
        tagged != nullptr ? boost::get_error_info<Pkcs12::TagPkcs12Reading>(*tagged) : nullptr;
    return reading != nullptr ? reading->get() : nullptr;
}

// Logs a flow's failure with the exception's description and returns its reason.
FailureReason RecordFailure(const char* message, const std::exception& error, const std::string& file)
{
    LogIfEnabled(LogLevel::Error, error, message);
    return FailureReason::FromException(error, file);
}

FailureReason RecordUnknownFailure(const std::string& file)
{
    // In a catch (...) there is no object to ask for a description, so both the log and the reason
    // get fixed words.
    LogIfEnabled(LogLevel::Error, "Unknown error while validating certificate (not a standard exception)");
    return FailureReason(file, "unexpected failure");
}

void WriteReason(const FailureReason& reason)
{
    // An empty reason prints nothing, which lets Answer call this after a success as well.
    if (!reason.Empty())
    {
        Utility::ConsoleOutput::WriteError(reason.Line(ProgramName));
    }
}

enum class Option
{
    ValidateExisting,
    Validate,
    Convert,
    PasswordFromStandardInput,
    NewPassword,
    Overwrite,
    Fips1403,
    Explain,
    Json,
    Tls,
    Help,
};

// Every option the tool takes, by the name after its "-" or "/".
const struct
{
    // Compared with the argument after its first character is cut off. That is why "-help" is
    // listed beside "help": it is what remains of "--help".
    const wchar_t* name;
    Option option;
} Options[] = {
    {L"validate-existing", Option::ValidateExisting},
    {L"validate", Option::Validate},
    {L"convert", Option::Convert},
    {L"password-stdin", Option::PasswordFromStandardInput},
    {L"new-password", Option::NewPassword},
    {L"overwrite", Option::Overwrite},
    {L"fips140-3", Option::Fips1403},
    {L"explain", Option::Explain},
    {L"json", Option::Json},
    {L"tls", Option::Tls},
    {L"help", Option::Help},
    {L"-help", Option::Help},
};

// The option `name` names; false when it names none.
bool FindOption(const std::wstring& name, Option& option)
{
    // The match is exact, upper and lower case included. When nothing matches, `option` keeps the
    // value the caller gave it.
    for (const auto& entry : Options)
    {
        if (name == entry.name)
        {
            option = entry.option;
            return true;
        }
    }
    return false;
}

// An argument of two or more characters after "-" is an option. After "/" it is one only when it
// names an option: anything else is an absolute path.
bool IsOption(const std::wstring& argument)
{
    // Examples: "-jsn" counts as an option and is later refused as unknown, "/json" is an option,
    // "/etc/a.pfx" is a path, and a lone "-" is an ordinary argument.
    if (argument.size() < 2)
    {
        return false;
    }
    if (argument[0] == L'-')
    {
        return true;
    }
    if (argument[0] != L'/')
    {
        return false;
    }
    Option option = Option::Help;
    return FindOption(argument.substr(1), option);
}

// Reads a password line from standard input, prompting on a console without echo.
bool ReadConsolePassword(const std::string& prompt, Utility::WipedWString& password)
{
    Utility::WipedString line;
    std::string problem;
    const bool read = Vorn::VornStorePlatform::ReadPassword(prompt, line, problem);
    if (read)
    {
        password = Utility::PreservedBytes::ToWide(line.Get());
    }
    else
    {
        // The problem is reported here, so callers just return false and add no message. The
        // "/convert: " prefix fits because ReadConvertPasswords is where the prompts come from.
        WriteReason(FailureReason(std::string(), "/convert: " + problem));
    }
    return read;
}

// A name that nothing answers to, not even a dangling link; one that cannot be looked at (a
// folder on its way cannot be searched) counts as absent, and writing it then says why it fails.
bool IsAbsent(const boost::filesystem::path& path)
{
    boost::system::error_code error;
    const boost::filesystem::file_type type = boost::filesystem::symlink_status(path, error).type();
    return type == boost::filesystem::file_not_found || type == boost::filesystem::status_error;
}

// Why a file could not be written, without the temporary name it may concern.
FailureReason WriteFailure(const Utility::FilesystemException& error, const std::string& file)
{
    LogIfEnabled(LogLevel::Error, error, "Failed to write the converted certificate");
    // Only the code's message is taken. FailureReason::FromException would prefer the path the
    // exception carries, which can be the temporary one, over `file`.
    const boost::system::error_code* code = boost::get_error_info<Utility::TagErrorCode>(error);
    return FailureReason(file, "cannot write the converted file" + (code != nullptr ? ": " + code->message() : ""));
}

// "TLS: <check>: <found>: passes" and the like, a line a check, for -explain.
std::string TlsListing(const Tls::TlsReadiness& tls)
{
    std::string text;
    for (const Tls::TlsCheckResult& check : tls.Checks())
    {
        // A failing check with the title T, the finding F, the reason R and the outside name N
        // reads "TLS: T: F: fails (R): N". The name comes last and goes through ForConsole, since
        // it stems from a certificate.
        text += "TLS: " + std::string(Tls::TlsCheckTitle(check.check)) + ": " + check.found + ": ";
        switch (check.outcome)
        {
        case Tls::TlsCheckOutcome::Pass:
            text += "passes";
            break;
        case Tls::TlsCheckOutcome::Fail:
            text += "fails (" + check.reason + ")";
            break;
        case Tls::TlsCheckOutcome::Tls13Only:
            text += "TLS 1.3 only (" + check.reason + ")";
            break;
        }
        if (!check.outsideName.empty())
        {
            text += ": " + Utility::OutsideText::ForConsole(check.outsideName);
        }
        text += "\n";
    }
    return text;
}

} // namespace

QuorvelApplication::QuorvelApplication() = default;

QuorvelApplication::~QuorvelApplication() = default;

std::string QuorvelApplication::GetName() const
{
    return "Quorvel";
}

Application::ParseArgumentsResult QuorvelApplication::ParseArguments(const std::vector<std::wstring>& arguments)
{
    Application::ParseArgumentsResult result;
    // Refusal is the starting state: a return after UsageError leaves stop set with exit code 1,
    // and the paths that accept the arguments clear stop.
    result.stop = true;
    result.exitCode = 1;

    // /convert takes its second file where /validate takes the password.
    for (const std::wstring& argument : arguments)
    {
        Option option = Option::Help;
        // A pass of its own makes the place of the option irrelevant. For "a.pfx b.pfx /convert"
        // the main loop already knows that b.pfx is the output file; without this pass it would
        // take that name for a password and scrub it.
        convert_ = convert_ || (IsOption(argument) && FindOption(argument.substr(1), option) &&
                                option == Option::Convert);
    }
    for (const std::wstring& argument : arguments)
    {
        // Asked before IsOption, so that a platform's own spelling of help is neither refused as
        // an unknown option nor taken for a file.
        if (QuorvelHelp::IsPlatformHelpArgument(argument))
        {
            help_ = true;
        }
        else if (IsOption(argument))
        {
            Option option = Option::Help;
            if (!FindOption(argument.substr(1), option))
            {
                // The option itself is not repeated: a password that starts with "-" lands here.
                UsageError("unknown option (see --help)");
                return result;
            }
            switch (option)
            {
            case Option::Convert:
                // Taken before the loop: it decides what the file arguments are.
                break;
            case Option::NewPassword:
                askNewPassword_ = true;
                break;
            case Option::Overwrite:
                overwrite_ = true;
                break;
            case Option::Fips1403:
                standard_ = Utility::Security::FipsStandard::Fips1403;
                break;
            case Option::ValidateExisting:
                validateExisting_ = true;
                break;
            case Option::Validate:
                validate_ = true;
                break;
            case Option::PasswordFromStandardInput:
                passwordFromStandardInput_ = true;
                break;
            case Option::Explain:
                explain_ = true;
                break;
            case Option::Json:
                json_ = true;
                break;
            case Option::Tls:
                tls_ = true;
                break;
            case Option::Help:
                help_ = true;
                break;
            }
        }
        else if (certificatePath_.empty())
        {
            // The first plain argument is the file, whichever options stand before or after it.
            certificatePath_ = argument;
        }
        else if (convert_)
        {
            // The second plain argument of a conversion is the file to write; a third one reaches
            // the refusal below.
            if (outputPath_.empty())
            {
                outputPath_ = argument;
                continue;
            }
            // A password given here all the same is taken out of sight before the refusal.
            CommandLineScrubber::Scrub(Utility::PreservedBytes::ToNarrow(argument));
            UsageError("/convert takes no password on the command line: give it on standard input "
                       "(-password-stdin) or at the prompt");
            return result;
        }
        else if (certificatePassword_.Empty())
        {
            // Whether /validate was given is not looked at here, so "a.pfx secret /validate" works
            // too. The password is copied into the member, and its text on the command line is
            // then scrubbed, even if a later check refuses the run.
            certificatePassword_ = std::wstring(argument);
            CommandLineScrubber::Scrub(Utility::PreservedBytes::ToNarrow(argument));
        }
        else
        {
            UsageError("too many arguments (see --help)");
            return result;
        }
    }

    // Looked at after the loop, so an unknown option is reported first. Counting the arguments
    // refuses "--help /json" and also a "--help" given twice.
    if (help_)
    {
        // Help is an answer of its own: next to anything else it is a mistake.
        if (arguments.size() != 1)
        {
            UsageError("--help is given alone");
            return result;
        }
        result.stop = false;
        return result;
    }

    // One command a run: a second one, or arguments the stored-certificate check does not take,
    // would be silently ignored.
    if (validate_ && validateExisting_)
    {
        UsageError("one command at a time: /validate or /validate-existing");
        return result;
    }
    // -explain, -json and -tls are not refused here: they shape the check or its answer and go
    // with the stored certificate too.
    if (validateExisting_ && (!certificatePath_.empty() || !certificatePassword_.Empty() || passwordFromStandardInput_))
    {
        UsageError("/validate-existing takes no file, password or -password-stdin");
        return result;
    }
    if (convert_ && (validate_ || validateExisting_))
    {
        UsageError("one command at a time: /validate, /validate-existing or /convert");
        return result;
    }
    // Without this check the two flags would be set and then have no effect, because only the
    // conversion reads them.
    if (!convert_ && (askNewPassword_ || overwrite_))
    {
        UsageError("-new-password and -overwrite go with /convert");
        return result;
    }
    if (convert_ && tls_)
    {
        UsageError("-tls goes with /validate or /validate-existing");
        return result;
    }
    if (convert_)
    {
        if (certificatePath_.empty() || outputPath_.empty())
        {
            UsageError("/convert needs the file to convert and the file to write");
            return result;
        }
        // Passwords are not missed at this point: Run gets them later through
        // ReadConvertPasswords.
        result.stop = false;
        return result;
    }

    if (validate_ && passwordFromStandardInput_)
    {
        // The password comes from standard input only; one on the command line as well is a mistake.
        if (certificatePath_.empty())
        {
            UsageError("/validate needs the file to check");
            return result;
        }
        // The loop has taken this password in and scrubbed it already; the refusal only stops the
        // run from having two sources for it.
        if (!certificatePassword_.Empty())
        {
            UsageError("-password-stdin reads the password from standard input; "
                       "give it there, not on the command line");
            return result;
        }
    }
    else if (validate_ && (certificatePath_.empty() || certificatePassword_.Empty()))
    {
        // An empty password argument ("") leaves the member empty and is refused here as missing;
        // a file with an empty password needs -password-stdin.
        UsageError("/validate needs the file and its password (or -password-stdin)");
        return result;
    }

    // Arguments without a command get this far as well; Run refuses them.
    result.stop = false;
    return result;
}

int QuorvelApplication::Run()
{
    // Help comes before anything else, so it works without a password and without FIPS mode.
    if (help_)
    {
        Utility::ConsoleOutput::Write(QuorvelHelp::Text());
        return 0;
    }
    // Passwords are read before FIPS mode is touched or a certificate opened. A failure has been
    // reported by then, so the run just ends with 1 and, with -json, writes no answer object.
    if (!ReadPasswords())
    {
        return 1;
    }
    // The input is opened with every algorithm allowed; FIPS mode comes on for the check of the copy.
    if (convert_)
    {
        return Convert();
    }
    if (!EnableFipsMode())
    {
        return 1;
    }

    if (validateExisting_)
    {
        return static_cast<int>(ValidateExisting());
    }
    if (validate_)
    {
        return static_cast<int>(Validate());
    }
    // Reached when no command flag is set, for instance with a file name alone. By then FIPS mode
    // has been switched on, so a failure to enable it is reported first.
    WriteReason(FailureReason(std::string(), "no command given: /validate or /validate-existing (see --help)"));
    Utility::ConsoleOutput::WriteError("Unknown option specified\n");
    PrintUsage();
    return 1;
}

bool QuorvelApplication::EnableFipsMode() const
{
    // Both parts count: a mode that is on for the other standard is not enough and goes through
    // Enable again. When both match, the call does nothing, so a flow may call it at any point.
    if (Utility::Security::FipsMode::IsEnabled() && Utility::Security::FipsMode::Standard() == standard_)
    {
        return true;
    }
    LogIfEnabled(LogLevel::Info, "Trying to enable FIPS mode");
    if (!Utility::Security::FipsMode::Enable(standard_))
    {
        // Kept in a local because the log and the operator's reason both need it, while the error
        // is taken just once.
        const std::string error = Utility::Security::FipsMode::TakeFirstErrorText();
        LogIfEnabled(LogLevel::Fatal, "Failed to enable FIPS. Error " + error);
        WriteReason(FailureReason(std::string(), "FIPS mode cannot be switched on: " + error));
        return false;
    }
    LogIfEnabled(LogLevel::Info, "Enabled FIPS mode successfully");
    return true;
}

// Reads something only for a conversion or for /validate with -password-stdin. In the other cases
// the password came with the arguments or is not needed, and true means that the run may go on.
bool QuorvelApplication::ReadPasswords()
{
    if (convert_)
    {
        return ReadConvertPasswords();
    }
    if (validate_ && passwordFromStandardInput_)
    {
        return ReadStandardInputPassword(certificatePassword_, "password", "no password line");
    }
    return true;
}

// Fills both passwords or returns false after a message. The order is fixed, the old password
// first and the new one second, because on standard input the line number alone tells them apart.
bool QuorvelApplication::ReadConvertPasswords()
{
    if (passwordFromStandardInput_)
    {
        // One line for the password, a second one for the new password when one is asked for.
        if (!ReadStandardInputPassword(certificatePassword_, "password", "no password line"))
        {
            return false;
        }
        if (askNewPassword_)
        {
            return ReadStandardInputPassword(newPassword_, "new password", "no second line with the new password");
        }
        // Without -new-password the copy keeps the password of the input, so newPassword_ is
        // filled on each successful path.
        newPassword_ = certificatePassword_;
        return true;
    }

    // The name goes into a prompt on the console, so control characters in it must not act there.
    const std::string input = Utility::OutsideText::ForConsole(
        Utility::CommandLinePath::Text(Utility::CommandLinePath::FromArgument(certificatePath_)));
    if (!ReadConsolePassword("Password of " + input + ": ", certificatePassword_))
    {
        return false;
    }
    if (!askNewPassword_)
    {
        newPassword_ = certificatePassword_;
        return true;
    }
    Utility::WipedWString again;
    // The && stops at the first prompt that fails, so a cancelled entry does not lead to another
    // question.
    const bool read = ReadConsolePassword("New password: ", newPassword_) &&
                      ReadConsolePassword("New password again: ", again);
    const bool same = read && again == newPassword_;
    // `read` is tested again to tell two different entries from a failed one: the failed one has
    // had its message from ReadConsolePassword.
    if (read && !same)
    {
        WriteReason(FailureReason(std::string(), "/convert: the new passwords differ"));
    }
    return same;
}

bool QuorvelApplication::ReadStandardInputPassword(Utility::WipedWString& password, const std::string& what,
                                                   const std::string& missing) const
{
    // ReadConvertPasswords calls this twice in a row for two lines, so the first call must leave
    // the second line unread.
    Utility::StandardInputBytes input;
    Utility::WipedString line;
    boost::system::error_code error;
    const Utility::PasswordLine::Outcome outcome = Utility::PasswordLine::Read(input, line, error);
    if (outcome == Utility::PasswordLine::Outcome::Read)
    {
        password = Utility::PreservedBytes::ToWide(line.Get());
        return true;
    }
    if (outcome == Utility::PasswordLine::Outcome::Missing)
    {
        // A missing line is treated as a wrong call and shows the usage; a line that is there but
        // cannot be taken, or a read error, gets only its own reason.
        UsageError("-password-stdin: standard input holds " + missing);
    }
    else
    {
        WriteReason(FailureReason(std::string(), "-password-stdin: " +
                                                     Utility::PasswordLine::Problem(outcome, what, error)));
    }
    return false;
}

void QuorvelApplication::PrintUsage() const
{
    Utility::ConsoleOutput::WriteError("Usage: Quorvel /validate-existing /validate [path] [pass]\n");
}

void QuorvelApplication::UsageError(const std::string& reason) const
{
    // The reason comes first and the usage after it, both on standard error, so standard output
    // stays free for an answer.
    WriteReason(FailureReason(std::string(), reason));
    PrintUsage();
}

// Checks the certificate the stored settings name. The loader notes which file was opened, the
// container's reading supplies the listing, and a failure arrives as an exception that
// JudgeFailure turns into a verdict.
QuorvelApplication::Verdict QuorvelApplication::ValidateExisting()
{
    // Starts as compliant because nothing in the try block reports a refusal by a return value: a
    // bad certificate throws, and only the TLS check can lower the verdict without an exception.
    Verdict verdict = Verdict::Compliant;
    FailureReason reason;
    RecordingFileLoader loader;
    std::vector<Pkcs12::Judgement> listing;
    std::optional<Tls::TlsReadiness> tls;
    // Until the stored certificate is read, a failure concerns the stored settings.
    const auto file = [&loader] { return loader.file.empty() ? std::string(StoredSettingsName) : loader.file; };
    try
    {
        Progress("Retrieving current certificate settings\n");
        Vorn::VornTlsCertificateRegistryValues values;
        Progress("Trying to load existing certificate...\n");
        const auto opened = Vorn::TlsCertificateManager::GetTlsCertificate(&values, &loader);
        if (!opened)
        {
            // Compliant as designed (the product then uses no certificate), but worth a word.
            reason = FailureReason(StoredSettingsName, "no stored settings (nothing to check)");
        }
        // With no stored certificate the pointer is null; dynamic_cast then gives null too, and
        // both steps below are skipped while the verdict stays compliant.
        const auto* container = dynamic_cast<const Pkcs12::X509CertificateAndPrivateKeyOpenSsl*>(opened.get());
        if (container != nullptr && container->GetReading() != nullptr)
        {
            listing = container->GetReading()->listing;
        }
        if (container != nullptr && tls_)
        {
            verdict = JudgeStoredTls(*container, loader.file, verdict, reason, tls);
        }
    }
    catch (const std::exception& error)
    {
        // A refused container can still have a listing, carried by the exception. It is copied
        // here so that -explain can show which algorithm led to the refusal.
        if (const Pkcs12::Pkcs12Reading* reading = ReadingOf(error))
        {
            listing = reading->listing;
        }
        // Called inside the handler because JudgeFailure rethrows the exception in flight to sort
        // it by type.
        verdict = JudgeFailure(file(), reason);
    }
    catch (...)
    {
        verdict = JudgeFailure(file(), reason);
    }
    // Passes loader.file and not the settings' name, so "file" is null in the JSON answer when no
    // file was reached.
    Answer(loader.file, verdict, reason, listing, tls);
    return verdict;
}

QuorvelApplication::Verdict QuorvelApplication::Validate()
{
    FailureReason reason;
    std::vector<Pkcs12::Judgement> listing;
    // Opened by the path the argument names (wide on Windows), shown as the program's text.
    const boost::filesystem::path path = Utility::CommandLinePath::FromArgument(certificatePath_);
    const std::string file = Utility::CommandLinePath::Text(path);
    std::optional<Tls::TlsReadiness> tls;
    // A null pointer tells ValidateFile to leave the TLS check out; `tls` then stays empty and
    // Answer prints nothing about it.
    const Verdict verdict = ValidateFile(file, path, certificatePassword_.Get(), reason, listing, tls_ ? &tls : nullptr);
    Answer(file, verdict, reason, listing, tls);
    return verdict;
}

// Shared by /validate and the check of a converted copy. `shown` and `path` differ in the second
// case: the bytes come from the temporary file, while messages name the output file. FIPS mode
// must be on before the call, since the reader gets the current policy.
QuorvelApplication::Verdict QuorvelApplication::ValidateFile(const std::string& shown,
                                                             const boost::filesystem::path& path,
                                                             const std::wstring& password, FailureReason& reason,
                                                             std::vector<Pkcs12::Judgement>& listing,
                                                             std::optional<Tls::TlsReadiness>* tls) const
{
    try
    {
        Progress("Validating certificate " + Utility::OutsideText::ForConsole(shown) + "...\n");
        const boost::shared_ptr<Utility::SimpleBuffer> buffer =
            Utility::ReadFileToBuffer(path, Pkcs12::Pkcs12ContainerReader::MaxFileSize);
        Progress("Trying to decode certificate...\n");
        Pkcs12::Pkcs12Reading reading = Pkcs12::Pkcs12ContainerReader::Read(
            Utility::ConstBufferDescriptor{buffer->Data(), buffer->Size()}, password, Pkcs12::FipsPolicy::Current());
        // Moved out before the outcome is tested, so the listing also reaches the caller when the
        // container is refused. The outcome and the contents are still read from `reading`
        // afterwards.
        listing = std::move(reading.listing);
        if (reading.outcome != Pkcs12::Pkcs12Reading::Outcome::Compliant)
        {
            LogIfEnabled(LogLevel::Error, "Failed to decode certificate: " + reading.reason);
            // Set only on a refusal: for a compliant file `reason` keeps what the caller passed
            // in, so callers start with an empty one.
            reason = FailureReason(shown, reading.reason);
        }
        const Pkcs12::Pkcs12Contents& contents = reading.contents;
        // Without a key or a certificate there is nothing for TLS to judge, and the container's
        // own verdict stands. The pointers handed on belong to `reading`, which lives until this
        // function returns.
        if (tls != nullptr && contents.key != nullptr && contents.certificate != nullptr)
        {
            return JudgeTls(contents.key.get(), contents.certificate.get(), contents.chain.get(), shown,
                            VerdictOf(reading), reason, *tls);
        }
        return VerdictOf(reading);
    }
    catch (...)
    {
        // What the reader or the file access throws ends here, so callers get a verdict and a
        // reason instead of an exception.
        return JudgeFailure(shown, reason);
    }
}

QuorvelApplication::Verdict QuorvelApplication::JudgeTls(EVP_PKEY* key, X509* leaf, const STACK_OF(X509)* others,
                                                         const std::string& file, Verdict verdict,
                                                         FailureReason& reason,
                                                         std::optional<Tls::TlsReadiness>& tls) const
{
    // Judged and stored even when the container was refused already, so the answer can list the
    // TLS checks next to that refusal.
    tls = Tls::TlsReadiness::Judge(key, leaf, others, standard_, std::chrono::system_clock::now());
    // TLS can only lower a compliant verdict. One that is worse already keeps its own reason,
    // which would otherwise be overwritten below.
    if (verdict != Verdict::Compliant || tls->Ready())
    {
        return verdict;
    }
    // Each finding, which check and why, in the one reason line.
    std::string text = "a TLS server in FIPS mode cannot serve with it: ";
    bool first = true;
    for (const Tls::TlsCheckResult& finding : tls->Findings())
    {
        // Findings T1 with reason R1 and T2 with reason R2 are joined as "T1: R1; T2: R2" behind
        // the opening words.
        text += (first ? "" : "; ") + std::string(Tls::TlsCheckTitle(finding.check)) + ": " + finding.reason;
        if (!finding.outsideName.empty())
        {
            text += " (" + finding.outsideName + ")";
        }
        first = false;
    }
    reason = FailureReason(file, text + "; see -explain");
    // The log gets the text through ForLog, because it can contain names from a certificate; the
    // reason keeps the raw text, which FailureReason::Line makes fit for the console.
    LogIfEnabled(LogLevel::Error, "Not ready for TLS in FIPS mode: " + Utility::OutsideText::ForLog(text));
    return Verdict::NotCompliant;
}

// Brings a certificate from the store into the plain OpenSSL form JudgeTls takes: a key, a leaf
// and a stack of the other certificates. The local pointers own all three and outlive the call at
// the end.
QuorvelApplication::Verdict QuorvelApplication::JudgeStoredTls(
    const Pkcs12::X509CertificateAndPrivateKeyOpenSsl& container, const std::string& file, Verdict verdict,
    FailureReason& reason, std::optional<Tls::TlsReadiness>& tls) const
{
    namespace Security = Utility::Security;
    const auto certificate = boost::dynamic_pointer_cast<Security::X509CertificateOpenSsl>(container.GetCertificate());
    const auto key = boost::dynamic_pointer_cast<Security::X509KeyOpenSsl>(container.GetPrivateKey());
    // When the certificate or the key is absent or of another implementation, there is no OpenSSL
    // object to judge; the verdict stays and `tls` stays empty.
    if (!certificate || !key)
    {
        return verdict;
    }
    const Security::detail::OpenSslX509Pointer leaf(certificate->GetX509Copy());
    const Security::detail::OpenSslEvpPKeyPointer privateKey(key->GetEvpPKey());
    const Security::detail::OpenSslX509StackPointer others(sk_X509_new_null());
    for (const auto& link : certificate->GetChain())
    {
        // A link that is not an OpenSSL certificate gives a null copy and is left out of the
        // stack.
        const auto other = boost::dynamic_pointer_cast<Security::X509CertificateOpenSsl>(link);
        Security::detail::OpenSslX509Pointer copy(other ? other->GetX509Copy() : nullptr);
        // sk_X509_push takes no reference of its own. After a successful push the stack holds the
        // pointer, so `copy` must release it or it would be freed twice; after a failed push
        // `copy` still owns it and frees it.
        if (copy != nullptr && others != nullptr && sk_X509_push(others.get(), copy.get()) > 0)
        {
            copy.release();
        }
    }
    return JudgeTls(privateKey.get(), leaf.get(), others.get(), file, verdict, reason, tls);
}

// Sorts the exception being handled by its type. It must be called from inside a catch block: the
// bare `throw` has nothing to rethrow elsewhere and would end the program through std::terminate.
QuorvelApplication::Verdict QuorvelApplication::JudgeFailure(const std::string& file, FailureReason& reason)
{
    try
    {
        throw;
    }
    catch (const Utility::CryptographicException& error)
    {
        reason = RecordFailure("Failed to decode certificate", error, file);
        // A reading carried by the exception knows whether the file was refused or could not be
        // read at all; without one, nothing can be said about compliance.
        const Pkcs12::Pkcs12Reading* reading = ReadingOf(error);
        return reading != nullptr ? VerdictOf(*reading) : Verdict::NotValidated;
    }
    catch (const Vorn::PlainTextPasswordException& error)
    {
        reason = RecordFailure("Failed to decode certificate", error, file);
        // The one branch here that gives "not compliant" without a reading: the password's storage
        // is judged, not the container.
        return Verdict::NotCompliant;
    }
    catch (const Registry::RegistryException& error)
    {
        // The store exists but cannot be read or parsed: nothing was checked.
        reason = RecordFailure("Failed to read the stored certificate settings", error, file);
    }
    catch (const Utility::ConfigurationErrorsException& error)
    {
        reason = RecordFailure("Failed to read the configuration", error, file);
    }
    catch (const Utility::FilesystemException& error)
    {
        reason = RecordFailure(ReadFailedMessage, error, file);
    }
    catch (const std::exception& error)
    {
        reason = RecordFailure("Unknown error while validating certificate", error, file);
    }
    catch (...)
    {
        reason = RecordUnknownFailure(file);
    }
    // The branches without a return of their own end here: they set the reason, and since no check
    // was completed the verdict is "not validated".
    return Verdict::NotValidated;
}

// Works in two stages. First the input is read, converted and written under a temporary name with
// FIPS mode not yet switched on; then the mode comes on, the temporary file is validated, and only
// a compliant copy is committed to the output name.
int QuorvelApplication::Convert()
{
    const boost::filesystem::path inputPath = Utility::CommandLinePath::FromArgument(certificatePath_);
    const boost::filesystem::path outputPath = Utility::CommandLinePath::FromArgument(outputPath_);
    const std::string input = Utility::CommandLinePath::Text(inputPath);
    const std::string output = Utility::CommandLinePath::Text(outputPath);
    FailureReason reason;
    // Names the file the current step works on. It starts as the input and changes to the output
    // for a refused target or once the conversion is done, so a failure is blamed on the right
    // file.
    std::string file = input;
    // Declared outside the try block because the temporary file is still needed for the check and
    // the commit after it.
    Utility::AtomicFileWriter writer(outputPath);
    bool written = false;
    try
    {
        // The same file under another name (a link, "./"): compared by identity, not by name.
        boost::system::error_code error;
        const std::string outputProblem = Utility::AtomicFileWriter::TargetProblem(outputPath);
        // The overload with an error code does not throw: for an output that does not exist yet it
        // gives false, and the later tests decide. Asked first, so naming the input as output gets
        // this message even when -overwrite is given.
        if (boost::filesystem::equivalent(inputPath, outputPath, error))
        {
            file = output;
            reason = FailureReason(output, "is the file to convert itself; name a new file for the copy");
        }
        else if (!outputProblem.empty())
        {
            file = output;
            reason = FailureReason(output, outputProblem);
        }
        else if (!overwrite_ && !IsAbsent(outputPath))
        {
            file = output;
            reason = FailureReason(output, "exists already; give -overwrite to replace it");
        }
        else
        {
            Progress("Converting certificate " + Utility::OutsideText::ForConsole(input) + "...\n");
            const boost::shared_ptr<Utility::SimpleBuffer> buffer =
                Utility::ReadFileToBuffer(inputPath, Pkcs12::Pkcs12ContainerReader::MaxFileSize);
            const Utility::SimpleBuffer converted = Pkcs12::Pkcs12Converter::Convert(
                Utility::ConstBufferDescriptor{buffer->Data(), buffer->Size()}, certificatePassword_.Get(), newPassword_.Get(),
                standard_);
            // Changed after the conversion and before the write. A FilesystemException from
            // ReadFileToBuffer therefore counts as a read failure and one from Write as a write
            // failure, which the handler below tells apart by this name.
            file = output;
            Progress("Writing " + Utility::OutsideText::ForConsole(output) + "...\n");
            writer.Write(converted.Data(), converted.Size());
            written = true;
        }
    }
    catch (const Utility::OpenSslCryptographicException& error)
    {
        // This handler stands before the one for CryptographicException so that trouble in opening
        // the input is logged as a decoding failure and not as a failed conversion.
        reason = RecordFailure("Failed to decode certificate", error, file);
    }
    catch (const Utility::CryptographicException& error)
    {
        // It opened but cannot be copied: no key or certificate, or what a copy would lose.
        reason = RecordFailure("Failed to convert certificate", error, file);
    }
    catch (const Utility::FilesystemException& error)
    {
        reason = file == output ? WriteFailure(error, output) : RecordFailure(ReadFailedMessage, error, file);
    }
    catch (const std::exception& error)
    {
        reason = RecordFailure("Unknown error while converting certificate", error, file);
    }
    catch (...)
    {
        reason = RecordUnknownFailure(file);
    }
    // Covers the refused targets as well as the exceptions: each of those paths leaves a reason
    // and never reaches the line that sets `written`.
    if (!written)
    {
        Answer(file, Verdict::NotValidated, reason, std::vector<Pkcs12::Judgement>(), std::nullopt);
        return static_cast<int>(Verdict::NotValidated);
    }

    // The copy is checked as /validate checks a file, before it takes its name.
    if (!EnableFipsMode())
    {
        // EnableFipsMode has written its reason to standard error; no answer is printed and the
        // copy is not committed.
        return 1;
    }
    std::vector<Pkcs12::Judgement> listing;
    // Opened with the new password, since that is what the copy is encrypted with, and shown under
    // its final name. The null leaves the TLS check out, which ParseArguments does not allow for a
    // conversion anyway.
    Verdict verdict = ValidateFile(output, writer.TemporaryPath(), newPassword_.Get(), reason, listing, nullptr);
    if (verdict == Verdict::Compliant)
    {
        try
        {
            // The test for an existing output was made before the conversion and the check, so a
            // file may have appeared since; Commit is therefore told once more whether replacing
            // is wanted.
            writer.Commit(overwrite_);
        }
        catch (const Utility::FilesystemException& error)
        {
            reason = WriteFailure(error, output);
            // A copy that passed the check but did not get its name must not end with the exit
            // code of a success.
            verdict = Verdict::NotValidated;
        }
    }
    else
    {
        // ValidateFile has set the reason for a verdict other than compliant; this adds what
        // became of the copy.
        reason = FailureReason(output, reason.Text() + "; the copy was not kept");
    }
    Answer(output, verdict, reason, listing, std::nullopt);
    return static_cast<int>(verdict);
}

void QuorvelApplication::Progress(const std::string& line) const
{
    // With -json, standard output must hold the one JSON object and nothing else, so progress
    // lines are dropped.
    if (!json_)
    {
        Utility::ConsoleOutput::Write(line);
    }
}

// The common end of the flows. The result goes to standard output and is flushed before the reason
// goes to standard error, so the two keep this order when both streams share a console.
void QuorvelApplication::Answer(const std::string& file, Verdict verdict, const FailureReason& reason,
                                const std::vector<Pkcs12::Judgement>& listing,
                                const std::optional<Tls::TlsReadiness>& tls) const
{
    const std::string resultLine = ResultLine(verdict, standard_);
    if (json_)
    {
        // The text without its line feed goes into the JSON. The algorithms depend on -explain,
        // while the TLS section appears whenever the check was made.
        Utility::ConsoleOutput::Write(JsonVerdict::Make(file, static_cast<int>(verdict),
                                                        resultLine.substr(0, resultLine.size() - 1), reason,
                                                        explain_ ? &listing : nullptr, tls ? &*tls : nullptr));
    }
    else
    {
        // A blank reading that serves only to format the listing; without -explain its listing
        // stays empty.
        Pkcs12::Pkcs12Reading shown;
        if (explain_)
        {
            shown.listing = listing;
        }
        // In plain text the TLS checks are shown with -explain only; without it a failed check is
        // still named in the reason.
        Utility::ConsoleOutput::Write(resultLine + shown.ListingText() +
                                      (explain_ && tls ? TlsListing(*tls) : std::string()));
    }
    // The exit code holds the answer all the same, but an answer that could not be written (a full
    // disk, a closed pipe) is reported.
    if (!Utility::ConsoleOutput::Flush())
    {
        // Written as a separate line, so the verdict's own reason still follows.
        WriteReason(FailureReason(std::string(), "the result could not be written to standard output"));
    }
    WriteReason(reason);
}

// Gives "not compliant" only when the failure carries a reading that says so. A failure without a
// reading, or with another outcome, counts as not validated, since it does not show that an
// algorithm was refused.
QuorvelApplication::Verdict QuorvelApplication::ClassifyOpenSslFailure(
    const Utility::OpenSslCryptographicException& error)
{
    const Pkcs12::Pkcs12Reading* reading = ReadingOf(error);
    return reading != nullptr && reading->outcome == Pkcs12::Pkcs12Reading::Outcome::NotCompliant
               ? Verdict::NotCompliant
               : Verdict::NotValidated;
}

} // namespace Torvex
