#include "Vorn/VornStoreCommand.h"

#include "Core/CommandLinePath.h"
#include "Core/ConsolePassword.h"
#include "Core/ErrorInfo.h"
#include "Framework/ConfigurationManager.h"
#include "Core/OutsideText.h"
#include "Core/PreservedBytes.h"
#include "Core/ReadFileToBuffer.h"
#include "Pkcs12/Pkcs12ContainerReader.h"
#include "Pkcs12/FipsPolicy.h"
#include "Core/StringConversion.h"
#include "Core/WipedString.h"
#include "Vorn/VornStorePlatform.h"
#include "Vorn/VornTlsCertificateSettingsWriter.h"

#include <boost/exception/get_error_info.hpp>
#include <boost/filesystem/operations.hpp>

namespace Torvex { namespace Vorn {

namespace {

// The short reason of a failure: its message, its error code and path, without the stack trace.
std::string Describe(const std::exception& failure)
{
    const auto* error = dynamic_cast<const boost::exception*>(&failure);
    if (error == nullptr)
    {
        return failure.what();
    }
    std::string text;
    if (const std::string* message = boost::get_error_info<Core::TagErrorMessage>(*error))
    {
        text = *message;
    }
    if (const boost::system::error_code* code = boost::get_error_info<Core::TagErrorCode>(*error))
    {
        text += (text.empty() ? "" : " (") + code->message() + (text.empty() ? "" : ")");
    }
    if (const boost::filesystem::path* path = boost::get_error_info<Core::TagErrorPath>(*error))
    {
        text += ": " + Core::CommandLinePath::Text(*path);
    }
    return text.empty() ? std::string("unexpected failure") : text;
}

// One message line. The messages quote outside text (paths, reasons from the store), so the
// whole line is shown as such: nothing in it can end the line or drive the terminal.
void Say(std::ostream& stream, const std::string& line)
{
    stream << Core::OutsideText::ForConsole(line) << "\n";
}

// Settings that others could have written were left out (the entropy among them): said before
// anything is stored. A file that cannot be read is reported where a setting is needed.
void WarnOfIgnoredConfiguration(std::ostream& error)
{
    std::string ignored;
    try
    {
        ignored = Framework::ConfigurationManager::Instance().IgnoredFileReason();
    }
    catch (const std::exception&)
    {
        return;
    }
    if (!ignored.empty())
    {
        error << "quorvel-store: warning: " << Core::OutsideText::ForConsole(ignored) << "\n";
    }
}

} // namespace

bool VornStoreCommand::CheckStore(std::string& problem)
{
    return VornStorePlatform::CheckStore(problem);
}

void VornStoreCommand::PrintUsage(std::ostream& stream)
{
    stream << "Usage: quorvel-store CERTIFICATE_FILE\n"
              "Stores the PKCS#12 file's path and its password, protected for this machine, under\n"
              "HKEY_LOCAL_MACHINE\\Software\\Torvex, where \"quorvel /validate-existing\" reads them.\n"
              "The password is the first line of standard input; it is never taken from the command line.\n"
           << VornStorePlatform::UsageEnvironment();
}

void VornStoreCommand::PrintHelp(std::ostream& stream)
{
    PrintUsage(stream);
    stream << "\n"
              "Options:\n"
              "  --help, -help, -h  print this help, then exit 0\n"
              "\n"
              "The certificate must open with the password in FIPS mode's sense of a PKCS#12 file (see\n"
              "\"quorvel --help\"); otherwise nothing is stored. Other keys and values in the store are kept.\n"
              "\n"
              "Exit codes:\n"
              "  0  the settings were stored\n"
              "  1  nothing was stored: no password, the file does not open with it, or the store or the\n"
              "     machine key cannot be written (the reason is on standard error)\n"
              "  2  the command line cannot be used\n"
              "\n"
              "Files:\n"
           << VornStorePlatform::HelpFiles()
           << "\n"
              "Example:\n"
           << VornStorePlatform::HelpExample();
}

int VornStoreCommand::Run(const std::vector<std::wstring>& arguments, std::ostream& output, std::ostream& error)
{
    const int exitCode = RunCommand(arguments, output, error);
    // A reader that closed standard output (or a full disk) loses the messages; the exit code
    // stays the command's, and the loss is said where it can still be read.
    if (!output.flush())
    {
        error << "quorvel-store: standard output could not be written\n";
    }
    return exitCode;
}

int VornStoreCommand::RunCommand(const std::vector<std::wstring>& arguments, std::ostream& output, std::ostream& error)
{
    if (arguments.size() == 1 && (arguments[0] == L"--help" || arguments[0] == L"-help" || arguments[0] == L"-h"))
    {
        PrintHelp(output);
        return ExitSuccess;
    }
    if (arguments.size() != 1 || arguments[0].empty() || (arguments[0][0] == L'-' && arguments[0] != L"-"))
    {
        error << "quorvel-store: "
              << (arguments.empty() ? "no certificate file given"
                  : arguments.size() > 1 ? "give exactly one certificate file"
                  : arguments[0].empty() ? "the certificate file name is empty"
                                         : "unknown option (see --help)")
              << "\n";
        PrintUsage(error);
        return ExitUsage;
    }

    const boost::filesystem::path certificate =
        boost::filesystem::absolute(Core::CommandLinePath::FromArgument(arguments[0])).lexically_normal().make_preferred();
    const std::string certificateText = Core::CommandLinePath::Text(certificate);
    std::string pathProblem;
    if (!VornStorePlatform::CheckStorablePath(certificate, pathProblem))
    {
        Say(error, "quorvel-store: " + pathProblem + ". Nothing was stored");
        return ExitFailure;
    }
    Core::WipedString password;
    try
    {
        WarnOfIgnoredConfiguration(error);
        // The store is checked before anything is made: a store that cannot take the settings
        // must leave no machine key behind either.
        std::string storeProblem;
        if (!CheckStore(storeProblem))
        {
            Say(error, "quorvel-store: " + storeProblem + "; nothing was stored");
            return ExitFailure;
        }

        std::string reason;
        if (!Core::ConsolePassword::ReadLine(
                "Password of " + Core::OutsideText::ForConsole(certificateText) + ": ", password, reason))
        {
            Say(error, "quorvel-store: " + reason);
            return ExitFailure;
        }

        // Refuse settings that would not work: the certificate must open with the password, read
        // as "quorvel /validate" reads a password line (bytes that are not UTF-8 as they are).
        const boost::shared_ptr<Core::SimpleBuffer> bytes = Core::ReadFileToBuffer(certificate, Pkcs12::Pkcs12ContainerReader::MaxFileSize);
        const Core::WipedWString widePassword(Core::PreservedBytes::ToWide(password.Get()));
        const Pkcs12::Pkcs12Reading reading = Pkcs12::Pkcs12ContainerReader::Read(
            Core::ConstBufferDescriptor{bytes->Data(), bytes->Size()}, widePassword.Get(),
            Pkcs12::FipsPolicy::Unrestricted());
        if (reading.outcome != Pkcs12::Pkcs12Reading::Outcome::Compliant)
        {
            Say(error, "quorvel-store: " + certificateText + ": " + reading.reason + "; nothing was stored");
            return ExitFailure;
        }

        // Only settings that work make the machine key: a refused password leaves nothing behind.
        VornStorePlatform::PrepareProtection(output);

        VornTlsCertificateSettingsWriter::Write(certificate, password.Get());
        Say(output, "Stored the settings of " + certificateText + " in " + VornStorePlatform::DescribeStore());
        return ExitSuccess;
    }
    catch (const std::exception& failure)
    {
        Say(error, "quorvel-store: " + Describe(failure));
        return ExitFailure;
    }
}

}} // namespace Torvex::Vorn
