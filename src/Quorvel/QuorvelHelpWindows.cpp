/*
 * Supplies the Windows wording for the parts of the help that QuorvelHelp::Text leaves to the
 * platform, and recognises the Windows forms of a request for help. The log and the configuration
 * file are each described in general terms and then followed by the path that this run's own
 * lookup returns. The settings store is a registry key, so it has no such line. A lookup that
 * fails with a standard exception drops its line and leaves the rest of the help intact.
 */
#include "Quorvel/QuorvelHelp.h"

#include "Core/CommandLinePath.h"
#include "Framework/ConfigurationManager.h"
#include "Logging/LogProducerFactoryCreator.h"
#include "Core/OutsideText.h"

#include <exception>

namespace Torvex { namespace Quorvel {

namespace {

// Where this run looks, as the reading code works it out; a place that cannot be worked out is
// left out.
template <class Where>
std::string Here(const char* indent, const char* what, Where where)
{
    // The callable is invoked inside the try, so an exception from finding the folder or from
    // converting its path ends here and not in the caller of Text.
    try
    {
        // The label is a parameter because the two uses mean different things: the log folder
        // depends on the account, the configuration file on this run. The path goes through
        // CommandLinePath::Text first, since ForConsole is given text and not a path object.
        return std::string(indent) + what + Core::OutsideText::ForConsole(Core::CommandLinePath::Text(where())) +
               "\n";
    }
    catch (const std::exception&)
    {
        return std::string();
    }
}

} // namespace

bool QuorvelHelp::IsPlatformHelpArgument(const std::wstring& argument)
{
    // The whole argument has to match, so "/?x" is not a request for help. A question mark cannot
    // be part of a Windows file name, so neither form hides a usable path.
    return argument == L"/?" || argument == L"-?";
}

std::string QuorvelHelp::HelpOptionNames()
{
    // Names "/?" because IsPlatformHelpArgument accepts it here; the two functions have to stay in
    // step.
    return "-help, /help and /?";
}

std::string QuorvelHelp::FilesAndEnvironment()
{
    const char* const indent = "                 ";
    // Percent signs around variable names are literal text, so the finished help must be written
    // as data and never passed as a printf format. The name of the configuration variable is
    // inserted between a "%" that ends one literal and a "%" that starts the next, which yields
    // the usual %NAME% form.
    return "Files:\n"
           "  log            %LOCALAPPDATA%\\Torvex\\Log\\quorvel.exe\\quorvel.exe-<UTC start time>.log of the\n"
           "                 account that runs it, an administrator's own folder too (elevated or not);\n"
           "                 for the SYSTEM account (a scheduled task, a software distribution) below\n"
           "                 %WINDIR%\\System32\\config\\systemprofile\\AppData\\Local; errors with the\n"
           "                 OpenSSL texts\n" +
           Here(indent, "for this account: ", [] { return Logging::LogProducerFactoryCreator::LogFolder(); }) +
           "  settings store HKEY_LOCAL_MACHINE\\Software\\Torvex, values NUVCertFile, NUVCertPass (protected\n"
           "                 with the system's data protection for this machine) and NUVToolVer; read by\n"
           "                 /validate-existing, written by quorvel-store.exe from an administrator's prompt\n"
           "  configuration  %ProgramData%\\Torvex\\torvex.conf, or the file named by %" +
           Framework::ConfigurationManager::EnvironmentVariable +
           "%;\n"
           "                 one Key=Value a line, UTF-8\n" +
           Here(indent, "read by this run: ", [] { return Framework::ConfigurationManager::DefaultFile(); });
}

std::string QuorvelHelp::Examples()
{
    // Doubled backslashes show as single ones, as in C:\certs\site.pfx. In the openssl pipeline
    // the second command has no -in, so it takes the PEM text from the first through standard
    // input; adding a file there would break the chain. The command is split over three lines of
    // help, hence the remark that it has to be typed as one.
    return "Examples in cmd (the password as the first line of a file, or from a variable):\n"
           "  quorvel /validate -password-stdin C:\\certs\\site.pfx < password.txt\n"
           "  (echo %PFX_PASSWORD%)| quorvel /validate -password-stdin -json C:\\certs\\site.pfx\n"
           "Examples in PowerShell (for a password outside ASCII first\n"
           "  $OutputEncoding = [System.Text.UTF8Encoding]::new()):\n"
           "  Get-Content password.txt -TotalCount 1 | quorvel /validate -password-stdin C:\\certs\\site.pfx\n"
           "  $env:PFX_PASSWORD | quorvel /validate -password-stdin -explain C:\\certs\\site.pfx\n"
           "\n"
           "Re-exporting a refused file with AES and a SHA-256 MAC, the key never in clear on disk:\n"
           "  quorvel /convert C:\\certs\\old.pfx C:\\certs\\new.pfx\n"
           "or with the openssl tool, where the key passes through the pipe\n"
           "only, so no clear-text file is left behind (the old and the new password from the\n"
           "variables OLD_PASSWORD and NEW_PASSWORD; the same line in cmd and PowerShell):\n"
           "  openssl pkcs12 -legacy -in old.pfx -nodes -passin env:OLD_PASSWORD |\n"
           "    openssl pkcs12 -export -out new.pfx -passout env:NEW_PASSWORD\n"
           "    -keypbe AES-256-CBC -certpbe AES-256-CBC -macalg SHA256\n"
           "  (one line: the break here is only for the width of the help)\n"
           "For FIPS 140-3, with OpenSSL 3.4 or later, the second command also takes\n"
           "  -pbmac1_pbkdf2 -pbmac1_pbkdf2_md SHA256 -macsaltlen 16\n";
}

}} // namespace Torvex::Quorvel
