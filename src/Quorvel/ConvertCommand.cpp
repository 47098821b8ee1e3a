#include "Quorvel/CommandContext.h"
#include "Quorvel/FailureReason.h"
#include "Quorvel/QuorvelCommand.h"
#include "Pkcs12/Pkcs12ContainerReader.h"
#include "Pkcs12/Pkcs12Converter.h"
#include "Crypto/CryptographicException.h"
#include "Crypto/OpenSslCryptographicException.h"
#include "Core/AtomicFileWriter.h"
#include "Core/CommandLinePath.h"
#include "Core/ErrorInfo.h"
#include "Core/FilesystemException.h"
#include "Core/OutsideText.h"
#include "Core/ReadFileToBuffer.h"

#include <boost/exception/get_error_info.hpp>
#include <boost/filesystem/operations.hpp>

namespace Torvex { namespace Quorvel {

namespace {

// A name that nothing answers to, not even a dangling link; one that cannot be looked at (a
// folder on its way cannot be searched) counts as absent, and writing it then says why it fails.
bool IsAbsent(const boost::filesystem::path& path)
{
    boost::system::error_code error;
    const boost::filesystem::file_type type = boost::filesystem::symlink_status(path, error).type();
    return type == boost::filesystem::file_not_found || type == boost::filesystem::status_error;
}

// Why a file could not be written, without the temporary name it may concern.
FailureReason WriteFailure(const Core::FilesystemException& error, const std::string& file)
{
    CommandContext::Log(Logging::LogLevel::Error, error, "Failed to write the converted certificate");
    const boost::system::error_code* code = boost::get_error_info<Core::TagErrorCode>(error);
    return FailureReason(file, "cannot write the converted file" + (code != nullptr ? ": " + code->message() : ""));
}

// The password of the file and the copy's: from standard input, one line each (the second only with
// -new-password), or at the console, the new one twice; false after saying why.
bool ReadPasswords(const CommandContext& context, Core::WipedWString& password, Core::WipedWString& newPassword)
{
    const QuorvelCommandLine& line = context.Line();
    if (line.passwordFromStandardInput)
    {
        // One line for the password, a second one for the new password when one is asked for.
        if (!context.ReadStandardInputPassword(password, "password", "no password line"))
        {
            return false;
        }
        if (line.askNewPassword)
        {
            return context.ReadStandardInputPassword(newPassword, "new password", "no second line with the new password");
        }
        newPassword = password;
        return true;
    }

    const std::string input = Core::OutsideText::ForConsole(
        Core::CommandLinePath::Text(Core::CommandLinePath::FromArgument(line.file)));
    if (!context.ReadConsolePassword("Password of " + input + ": ", password))
    {
        return false;
    }
    if (!line.askNewPassword)
    {
        newPassword = password;
        return true;
    }
    Core::WipedWString again;
    const bool read = context.ReadConsolePassword("New password: ", newPassword) &&
                      context.ReadConsolePassword("New password again: ", again);
    const bool same = read && again == newPassword;
    if (read && !same)
    {
        CommandContext::WriteReason(FailureReason(std::string(), line.command->Shown() + ": the new passwords differ"));
    }
    return same;
}

} // namespace

// /convert: a copy of the file that the target standard accepts, checked before it takes its name.
int RunConvert(CommandContext& context)
{
    const QuorvelCommandLine& line = context.Line();
    Core::WipedWString password;
    Core::WipedWString newPassword;
    if (!ReadPasswords(context, password, newPassword))
    {
        return 1;
    }
    // The input is opened with every algorithm allowed; FIPS mode comes on for the check of the copy.
    const boost::filesystem::path inputPath = Core::CommandLinePath::FromArgument(line.file);
    const boost::filesystem::path outputPath = Core::CommandLinePath::FromArgument(line.output);
    const std::string input = Core::CommandLinePath::Text(inputPath);
    const std::string output = Core::CommandLinePath::Text(outputPath);
    FailureReason reason;
    std::string file = input;
    Core::AtomicFileWriter writer(outputPath);
    bool written = false;
    try
    {
        // The same file under another name (a link, "./"): compared by identity, not by name.
        boost::system::error_code error;
        const std::string outputProblem = Core::AtomicFileWriter::TargetProblem(outputPath);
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
        else if (!line.overwrite && !IsAbsent(outputPath))
        {
            file = output;
            reason = FailureReason(output, "exists already; give -overwrite to replace it");
        }
        else
        {
            context.Progress("Converting certificate " + Core::OutsideText::ForConsole(input) + "...\n");
            const boost::shared_ptr<Core::SimpleBuffer> buffer =
                Core::ReadFileToBuffer(inputPath, Pkcs12::Pkcs12ContainerReader::MaxFileSize);
            const Core::SimpleBuffer converted = Pkcs12::Pkcs12Converter::Convert(
                Core::ConstBufferDescriptor{buffer->Data(), buffer->Size()}, password.Get(), newPassword.Get(),
                line.standard);
            file = output;
            context.Progress("Writing " + Core::OutsideText::ForConsole(output) + "...\n");
            writer.Write(converted.Data(), converted.Size());
            written = true;
        }
    }
    catch (const Crypto::OpenSslCryptographicException& error)
    {
        reason = CommandContext::RecordFailure("Failed to decode certificate", error, file);
    }
    catch (const Crypto::CryptographicException& error)
    {
        // It opened but cannot be copied: no key or certificate, or what a copy would lose.
        reason = CommandContext::RecordFailure("Failed to convert certificate", error, file);
    }
    catch (const Core::FilesystemException& error)
    {
        reason = file == output ? WriteFailure(error, output) : CommandContext::RecordFailure(CommandContext::ReadFailedMessage, error, file);
    }
    catch (const std::exception& error)
    {
        reason = CommandContext::RecordFailure("Unknown error while converting certificate", error, file);
    }
    catch (...)
    {
        reason = CommandContext::RecordUnknownFailure(file);
    }
    if (!written)
    {
        context.Answer(file, Verdict::NotValidated, reason, std::vector<Pkcs12::Judgement>(), std::nullopt);
        return static_cast<int>(Verdict::NotValidated);
    }

    // The copy is checked as /validate checks a file, before it takes its name.
    if (!context.EnableFipsMode())
    {
        return 1;
    }
    std::vector<Pkcs12::Judgement> listing;
    Verdict verdict = context.ValidateFile(output, writer.TemporaryPath(), newPassword.Get(), reason, listing, nullptr);
    if (verdict == Verdict::Compliant)
    {
        try
        {
            writer.Commit(line.overwrite);
        }
        catch (const Core::FilesystemException& error)
        {
            reason = WriteFailure(error, output);
            verdict = Verdict::NotValidated;
        }
    }
    else
    {
        reason = FailureReason(output, reason.Text() + "; the copy was not kept");
    }
    context.Answer(output, verdict, reason, listing, std::nullopt);
    return static_cast<int>(verdict);
}

}} // namespace Torvex::Quorvel
