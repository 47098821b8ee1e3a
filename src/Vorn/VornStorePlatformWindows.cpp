#include "Vorn/VornStorePlatform.h"

#include "Registry/RegistryStoreWriterWindows.h"
#include "Core/CommandLinePath.h"
#include "Framework/ConfigurationManager.h"
#include "Core/StringConversion.h"

#include <exception>

namespace Torvex { namespace Vorn { namespace VornStorePlatform {

// The system registry needs no check beforehand: a failed write is reported with its key.
bool CheckStore(std::string&)
{
    return true;
}

// The registry holds the wide path exactly as the system gave it.
bool CheckStorablePath(const boost::filesystem::path&, std::string&)
{
    return true;
}

// The system's data protection keeps its machine key itself.
void PrepareProtection(std::ostream&)
{
}

void SetStringValues(Registry::Hive hive, const std::wstring& keyPath,
                     const Registry::RegistryFileEditor::StringValues& values)
{
    Registry::RegistryStoreWriterWindows::SetStringValues(hive, keyPath, values);
}

// From the wide form: a narrow path would pass through the ANSI code page, which cannot hold
// every name.
boost::filesystem::path PathFromUtf8(const std::string& text)
{
    return boost::filesystem::path(Core::Utf8ToWide(text));
}

std::wstring StoredFileName(const boost::filesystem::path& file)
{
    return file.wstring();
}

std::string DescribeStore()
{
    return "HKEY_LOCAL_MACHINE\\Software\\Torvex";
}

const char* UsageEnvironment()
{
    return "The password is protected with the system's data protection for this machine.\n"
           "Environment: TORVEX_CONFIG (settings file).\n";
}

std::string HelpFiles()
{
    std::string configuration;
    try
    {
        configuration = " (here " + Core::CommandLinePath::Text(Framework::ConfigurationManager::BuiltInFile()) + ")";
    }
    catch (const std::exception&)
    {
        // The folder cannot be named: the help says where it is in words only.
    }
    return "  HKEY_LOCAL_MACHINE\\Software\\Torvex  NUVCertFile, NUVCertPass (protected), NUVToolVer\n"
           "  %TORVEX_CONFIG%, else %ProgramData%\\Torvex\\torvex.conf" +
           configuration +
           "\n"
           "                 Torvex.Vorn.TlsCertificatePasswordEntropy\n";
}

const char* HelpExample()
{
    return "  In a command prompt run as administrator (type the password when asked; it is not shown):\n"
           "  quorvel-store C:\\Certificates\\site.pfx\n"
           "  quorvel /validate-existing\n"
           "  Or with the password as the first line of a file, in cmd and in PowerShell:\n"
           "  quorvel-store C:\\Certificates\\site.pfx < password.txt\n"
           "  Get-Content password.txt -TotalCount 1 | quorvel-store C:\\Certificates\\site.pfx\n";
}

}}} // namespace Torvex::Vorn::VornStorePlatform
