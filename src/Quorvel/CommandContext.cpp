/*
 * Carries a certificate check from password to answer. A password is read as a line and widened,
 * FIPS mode is switched on for the standard the command line names, and ValidateFile reads the
 * container and, when asked, passes its key and certificates on to JudgeTls. Exceptions end in
 * JudgeFailure, which turns them into a verdict and a reason. Answer then prints the verdict on
 * standard output and the reason on standard error. The object holds just a reference to the
 * parsed command line, which must outlive it.
 */
#include "Quorvel/CommandContext.h"

#include "Quorvel/FailureReason.h"
#include "Quorvel/JsonVerdict.h"
#include "Quorvel/QuorvelCommand.h"
#include "Registry/RegistryException.h"
#include "Vorn/PlainTextPasswordException.h"
#include "Pkcs12/FipsPolicy.h"
#include "Pkcs12/Pkcs12ContainerReader.h"
#include "Pkcs12/Pkcs12ReadingFailure.h"
#include "Crypto/CryptographicException.h"
#include "Crypto/FipsMode.h"
#include "Logging/Logger.h"
#include "Framework/ConfigurationErrorsException.h"
#include "Core/ConsoleOutput.h"
#include "Core/ConsolePassword.h"
#include "Core/FilesystemException.h"
#include "Core/OutsideText.h"
#include "Core/PasswordLine.h"
#include "Core/PreservedBytes.h"
#include "Core/ReadFileToBuffer.h"
#include "Core/StandardInputBytes.h"

#include <boost/exception/get_error_info.hpp>

#include <chrono>

namespace Torvex { namespace Quorvel {

namespace {

using Logging::LogLevel;

const char* const ProgramName = "quorvel";

// The result line of a verdict; only "not compliant" names the standard.
const char* ResultLine(Verdict verdict, Crypto::FipsStandard standard)
{
    // NotValidated leaves the switch and shares the last line with any value outside the
    // enumeration, so the function returns a text in every case. Each text ends in a newline,
    // which Answer relies on.
    switch (verdict)
    {
    case Verdict::Compliant:
        return "Certificate validated successfully and is compliant\n";
    case Verdict::NotCompliant:
        return standard == Crypto::FipsStandard::Fips1403 ? "Certificate is not FIPS 140-3 compliant\n"
                                                                      : "Certificate is not FIPS 140-2 compliant\n";
    case Verdict::NotValidated:
        break;
    }
    return "Could not validate certificate, possibly invalid format or wrong passphrase\n";
}

// The verdict a reading of a container gives.
Verdict VerdictOf(const Pkcs12::Pkcs12Reading& reading)
{
    // The cast goes by number, so the values of Verdict and of the reading's Outcome must stay the
    // same; a value added or moved in one needs the same change in the other.
    return static_cast<Verdict>(static_cast<int>(reading.outcome));
}


// "TLS: <check>: <found>: passes" and the like, a line a check, for -explain.
std::string TlsListing(const Tls::TlsReadiness& tls)
{
    std::string text;
    for (const Tls::TlsCheckResult& check : tls.Checks())
    {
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
            // The name comes from outside the program, so it goes through ForConsole before it
            // joins the listing.
            text += ": " + Core::OutsideText::ForConsole(check.outsideName);
        }
        text += "\n";
    }
    return text;
}

} // namespace

void CommandContext::Log(LogLevel level, const std::string& message)
{
    Logging::Logger& logger = Logging::Logger::Instance();
    if (logger.IsEnabled(level))
    {
        logger.Log(level, message);
    }
}

void CommandContext::Log(LogLevel level, const std::exception& error, const std::string& message)
{
    Logging::Logger& logger = Logging::Logger::Instance();
    if (logger.IsEnabled(level))
    {
        logger.Log(level, error, message);
    }
}

FailureReason CommandContext::RecordFailure(const char* message, const std::exception& error, const std::string& file)
{
    Log(LogLevel::Error, error, message);
    return FailureReason::FromException(error, file);
}

FailureReason CommandContext::RecordUnknownFailure(const std::string& file)
{
    Log(LogLevel::Error, "Unknown error while validating certificate (not a standard exception)");
    return FailureReason(file, "unexpected failure");
}

const Pkcs12::Pkcs12Reading* CommandContext::ReadingOf(const std::exception& error)
{
    // std::exception and boost::exception are unrelated bases, so this cross-cast succeeds only
    // when the thrown object derives from both. The pointer returned below belongs to the
    // shared_ptr stored in the exception: use it while the exception is alive, as JudgeFailure
    // does inside its handler.
    const auto* tagged = dynamic_cast<const boost::exception*>(&error);
    const boost::shared_ptr<const Pkcs12::Pkcs12Reading>* reading =
        tagged != nullptr ? boost::get_error_info<Pkcs12::TagPkcs12Reading>(*tagged) : nullptr;
    return reading != nullptr ? reading->get() : nullptr;
}

void CommandContext::WriteReason(const FailureReason& reason)
{
    if (!reason.Empty())
    {
        Core::ConsoleOutput::WriteError(reason.Line(ProgramName));
    }
}

void CommandContext::PrintUsage()
{
    Core::ConsoleOutput::WriteError("Usage: Quorvel /validate-existing /validate [path] [pass]\n");
}

void CommandContext::UsageError(const std::string& reason)
{
    WriteReason(FailureReason(std::string(), reason));
    PrintUsage();
}

bool CommandContext::EnableFipsMode() const
{
    // Being on is not enough: if FIPS mode runs under the other standard, Enable is called again
    // with the one the command line asks for.
    if (Crypto::FipsMode::IsEnabled() && Crypto::FipsMode::Standard() == line_.standard)
    {
        return true;
    }
    Log(LogLevel::Info, "Trying to enable FIPS mode");
    if (!Crypto::FipsMode::Enable(line_.standard))
    {
        // Fetched once and kept, because both the log entry and the reason need the same text.
        const std::string error = Crypto::FipsMode::TakeFirstErrorText();
        Log(LogLevel::Fatal, "Failed to enable FIPS. Error " + error);
        WriteReason(FailureReason(std::string(), "FIPS mode cannot be switched on: " + error));
        return false;
    }
    Log(LogLevel::Info, "Enabled FIPS mode successfully");
    return true;
}

bool CommandContext::ReadStandardInputPassword(Core::WipedWString& password, const std::string& what,
                                                   const std::string& missing) const
{
    Core::StandardInputBytes input;
    Core::WipedString line;
    boost::system::error_code error;
    const Core::PasswordLine::Outcome outcome = Core::PasswordLine::Read(input, line, error);
    // `password` is assigned only on this path. A missing line counts as wrong usage and brings
    // the usage text with it; the other failures print a reason alone.
    if (outcome == Core::PasswordLine::Outcome::Read)
    {
        password = Core::PreservedBytes::ToWide(line.Get());
        return true;
    }
    if (outcome == Core::PasswordLine::Outcome::Missing)
    {
        UsageError("-password-stdin: standard input holds " + missing);
    }
    else
    {
        WriteReason(FailureReason(std::string(), "-password-stdin: " +
                                                     Core::PasswordLine::Problem(outcome, what, error)));
    }
    return false;
}

bool CommandContext::ReadConsolePassword(const std::string& prompt, Core::WipedWString& password) const
{
    Core::WipedString line;
    std::string problem;
    const bool read = Core::ConsolePassword::ReadLine(prompt, line, problem);
    if (read)
    {
        password = Core::PreservedBytes::ToWide(line.Get());
    }
    else
    {
        WriteReason(FailureReason(std::string(), line_.command->Shown() + ": " + problem));
    }
    return read;
}

Verdict CommandContext::ValidateFile(const std::string& shown,
                                                             const boost::filesystem::path& path,
                                                             const std::wstring& password, FailureReason& reason,
                                                             std::vector<Pkcs12::Judgement>& listing,
                                                             std::optional<Tls::TlsReadiness>* tls) const
{
    try
    {
        Progress("Validating certificate " + Core::OutsideText::ForConsole(shown) + "...\n");
        const boost::shared_ptr<Core::SimpleBuffer> buffer =
            Core::ReadFileToBuffer(path, Pkcs12::Pkcs12ContainerReader::MaxFileSize);
        Progress("Trying to decode certificate...\n");
        Pkcs12::Pkcs12Reading reading = Pkcs12::Pkcs12ContainerReader::Read(
            Core::ConstBufferDescriptor{buffer->Data(), buffer->Size()}, password, Pkcs12::FipsPolicy::Current());
        // Moved out before the outcome is looked at, so that -explain can list the judgements of a
        // container that was read but is not compliant. The other members of `reading` stay
        // usable. If Read throws, `listing` keeps what the caller passed in.
        listing = std::move(reading.listing);
        if (reading.outcome != Pkcs12::Pkcs12Reading::Outcome::Compliant)
        {
            Log(LogLevel::Error, "Failed to decode certificate: " + reading.reason);
            reason = FailureReason(shown, reading.reason);
        }
        const Pkcs12::Pkcs12Contents& contents = reading.contents;
        // Without both a key and a certificate there is nothing to judge for TLS: `tls` stays as
        // the caller passed it and the reading's verdict stands. The raw pointers handed on are
        // borrowed from `reading`, which lives until the return.
        if (tls != nullptr && contents.key != nullptr && contents.certificate != nullptr)
        {
            return JudgeTls(contents.key.get(), contents.certificate.get(), contents.chain.get(), shown,
                            VerdictOf(reading), reason, *tls);
        }
        return VerdictOf(reading);
    }
    catch (...)
    {
        // Must be called inside this handler, since JudgeFailure rethrows the exception in flight
        // to find its type.
        return JudgeFailure(shown, reason);
    }
}

Verdict CommandContext::JudgeTls(EVP_PKEY* key, X509* leaf, const STACK_OF(X509)* others,
                                                         const std::string& file, Verdict verdict,
                                                         FailureReason& reason,
                                                         std::optional<Tls::TlsReadiness>& tls) const
{
    tls = Tls::TlsReadiness::Judge(key, leaf, others, line_.standard, std::chrono::system_clock::now());
    // The TLS judgement can lower a verdict but never raise it. A container that already failed
    // keeps its verdict and its earlier reason, while `tls` is filled in regardless for the
    // listing.
    if (verdict != Verdict::Compliant || tls->Ready())
    {
        return verdict;
    }
    // Each finding, which check and why, in the one reason line.
    std::string text = "a TLS server in FIPS mode cannot serve with it: ";
    bool first = true;
    for (const Tls::TlsCheckResult& finding : tls->Findings())
    {
        // Two findings A and B give "...cannot serve with it: A: why; B: why; see -explain", with
        // an outside name in brackets after the finding it belongs to. The separator goes in front
        // of each finding but the first.
        text += (first ? "" : "; ") + std::string(Tls::TlsCheckTitle(finding.check)) + ": " + finding.reason;
        if (!finding.outsideName.empty())
        {
            text += " (" + finding.outsideName + ")";
        }
        first = false;
    }
    reason = FailureReason(file, text + "; see -explain");
    Log(LogLevel::Error, "Not ready for TLS in FIPS mode: " + Core::OutsideText::ForLog(text));
    return Verdict::NotCompliant;
}

Verdict CommandContext::JudgeFailure(const std::string& file, FailureReason& reason)
{
    try
    {
        // Rethrows the current exception so the handlers below can sort it; with no exception in
        // flight this would end the program. The handler for std::exception has to stay after the
        // specific ones, or it would catch them first and their messages and verdicts would be
        // lost.
        throw;
    }
    catch (const Crypto::CryptographicException& error)
    {
        reason = RecordFailure("Failed to decode certificate", error, file);
        // The exception may carry the reading made so far, and then that reading's outcome
        // decides, which can be "not compliant". Without one, nothing is known about compliance
        // and the answer is NotValidated.
        const Pkcs12::Pkcs12Reading* reading = ReadingOf(error);
        return reading != nullptr ? VerdictOf(*reading) : Verdict::NotValidated;
    }
    catch (const Vorn::PlainTextPasswordException& error)
    {
        reason = RecordFailure("Failed to decode certificate", error, file);
        // Here the verdict is a refusal, not a failure to check, unlike the handlers below, which
        // set a reason and fall through to NotValidated.
        return Verdict::NotCompliant;
    }
    catch (const Registry::RegistryException& error)
    {
        // The store exists but cannot be read or parsed: nothing was checked.
        reason = RecordFailure("Failed to read the stored certificate settings", error, file);
    }
    catch (const Framework::ConfigurationErrorsException& error)
    {
        reason = RecordFailure("Failed to read the configuration", error, file);
    }
    catch (const Core::FilesystemException& error)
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
    return Verdict::NotValidated;
}

void CommandContext::Progress(const std::string& line) const
{
    if (!line_.json)
    {
        Core::ConsoleOutput::Write(line);
    }
}

void CommandContext::Answer(const std::string& file, Verdict verdict, const FailureReason& reason,
                                const std::vector<Pkcs12::Judgement>& listing,
                                const std::optional<Tls::TlsReadiness>& tls) const
{
    const std::string resultLine = ResultLine(verdict, line_.standard);
    if (line_.json)
    {
        // The result text loses its final newline for the JSON field. Null pointers stand for "not
        // asked": the judgements go in only with -explain, whereas the TLS result goes in whenever
        // there is one.
        Core::ConsoleOutput::Write(JsonVerdict::Make(file, static_cast<int>(verdict),
                                                        resultLine.substr(0, resultLine.size() - 1), reason,
                                                        line_.explain ? &listing : nullptr, tls ? &*tls : nullptr));
    }
    else
    {
        // A default reading serves just to borrow ListingText for the judgements. In this text
        // form the TLS checks need -explain too; without it, their findings show up only through
        // the reason.
        Pkcs12::Pkcs12Reading shown;
        if (line_.explain)
        {
            shown.listing = listing;
        }
        Core::ConsoleOutput::Write(resultLine + shown.ListingText() +
                                      (line_.explain && tls ? TlsListing(*tls) : std::string()));
    }
    // The exit code holds the answer all the same, but an answer that could not be written (a full
    // disk, a closed pipe) is reported.
    if (!Core::ConsoleOutput::Flush())
    {
        // Written before the verdict's own reason, so both lines appear on standard error when
        // output fails and the certificate was refused as well.
        WriteReason(FailureReason(std::string(), "the result could not be written to standard output"));
    }
    WriteReason(reason);
}

}} // namespace Torvex::Quorvel
