/*
 * Supplies the POSIX wording for the parts of the help that QuorvelHelp::Text leaves to the
 * platform, and decides which arguments count as a platform-specific request for help. The text on
 * files pairs each documented location with a "here:" line that holds the path the program's own
 * lookup functions return in this run. Those lookups run while the help is being built. One that
 * fails with a standard exception costs its own line only.
 */
#include "Quorvel/QuorvelHelp.h"

#include "Registry/RegistryStorePosix.h"
#include "Framework/ConfigurationManager.h"
#include "Logging/LogProducerFactoryCreator.h"
#include "Core/OutsideText.h"
#include "Crypto/DataProtectionPosix.h"

#include <exception>

namespace Torvex { namespace Quorvel {

namespace {

// Where this run looks, as the reading code works it out; a place that cannot be worked out (no
// home folder) is left out.
template <class Where>
std::string Here(const char* indent, Where where)
{
    // The lookup arrives as a callable, not as a finished path, so that it runs inside this try.
    // Calling it in the argument list would let its exception escape before Here was entered.
    try
    {
        // With /etc/torvex/machine.key as the result, the line reads "here:
        // /etc/torvex/machine.key" after the indent.
        return std::string(indent) + "here: " + Core::OutsideText::ForConsole(where().string()) + "\n";
    }
    catch (const std::exception&)
    {
        // An empty string adds nothing to the text, not even a blank line, because the line feed
        // belongs to the dropped line.
        return std::string();
    }
}

} // namespace

bool QuorvelHelp::IsPlatformHelpArgument(const std::wstring&)
{
    // "/?" is an absolute path on Linux.
    return false;
}

// Text puts this phrase in brackets after "also", so it has to stay a short piece without a line
// feed.
std::string QuorvelHelp::HelpOptionNames()
{
    return "-help and /help";
}

std::string QuorvelHelp::FilesAndEnvironment()
{
    // 17 spaces, the column where the descriptions start, so the "here:" lines stand under them.
    const char* const indent = "                 ";
    return "Files and environment:\n"
           "  log            $XDG_DATA_HOME/Torvex/Log/quorvel/quorvel-<UTC start time>.log\n"
           "                 (XDG_DATA_HOME defaults to ~/.local/share); errors with the OpenSSL texts\n" +
           Here(indent, [] { return Logging::LogProducerFactoryCreator::LogFolder(); }) +
           "  settings store $TORVEX_REGISTRY_DIR/HKEY_LOCAL_MACHINE.reg, key\n"
           "                 HKEY_LOCAL_MACHINE\\Software\\Torvex, values NUVCertFile, NUVCertPass and\n"
           "                 NUVToolVer (TORVEX_REGISTRY_DIR defaults to /etc/torvex/registry)\n" +
           Here(indent, [] { return Registry::RegistryStorePosix::GetHiveFile(L"HKEY_LOCAL_MACHINE"); }) +
           "  machine key    $TORVEX_MACHINE_KEY (default /etc/torvex/machine.key; mode 0600)\n" +
           Here(indent, [] { return Crypto::DataProtectionPosix::GetMachineKeyFile(); }) +
           "  configuration  $" + Framework::ConfigurationManager::EnvironmentVariable + " (default " +
           Framework::ConfigurationManager::BuiltInFile().string() + "), one Key=Value a line\n" +
           Here(indent, [] { return Framework::ConfigurationManager::DefaultFile(); });
}

std::string QuorvelHelp::Examples()
{
    // Backslashes are doubled for C++: the reader sees '%s\n' in the printf example and a single
    // backslash at the end of a continued shell line. printf ends the password with a line feed,
    // which makes it the first line that -password-stdin reads.
    return "Re-exporting a refused file with AES and a SHA-256 MAC, the key never in clear on disk:\n"
           "  quorvel /convert old.pfx new.pfx\n"
           "or with the openssl tool:\n"
           "  openssl pkcs12 -legacy -in old.pfx -nodes -out all.pem\n"
           "  openssl pkcs12 -export -in all.pem -out new.pfx \\\n"
           "      -keypbe AES-256-CBC -certpbe AES-256-CBC -macalg SHA256\n"
           "  shred -u all.pem\n"
           "For FIPS 140-3, with OpenSSL 3.4 or later:\n"
           "  openssl pkcs12 -export -in all.pem -out new.pfx -pbmac1_pbkdf2 -pbmac1_pbkdf2_md SHA256 \\\n"
           "      -macalg SHA256 -macsaltlen 16 -keypbe AES-256-CBC -certpbe AES-256-CBC\n"
           "\n"
           "Example:\n"
           "  printf '%s\\n' \"$PFX_PASSWORD\" | quorvel /validate -password-stdin site.pfx\n";
}

}} // namespace Torvex::Quorvel
