/*
 * Keeps the stored settings in a registry hive file and the protection key in a machine key file,
 * for the command that stores a certificate's settings. CheckStore and CheckStorablePath come
 * first and can refuse; PrepareProtection then makes a missing key, and SetStringValues hands the
 * values to the store writer. The functions here hold no state of their own: each asks
 * RegistryStorePosix or DataProtectionPosix for the location it needs, so check and use rely on
 * the same source.
 */
#include "Vorn/VornStorePlatform.h"

#include "Registry/RegistryErrorCategory.h"
#include "Registry/RegistryHive.h"
#include "Registry/RegistryStorePosix.h"
#include "Registry/RegistryStoreWriterPosix.h"
#include "Framework/ConfigurationManager.h"
#include "Core/FileTrustPosix.h"
#include "Crypto/DataProtectionMachineKeyPosix.h"
#include "Crypto/DataProtectionPosix.h"
#include "Core/OutsideText.h"
#include "Core/StringConversion.h"

#include <boost/filesystem/operations.hpp>
#include <boost/shared_ptr.hpp>

namespace Torvex { namespace Vorn { namespace VornStorePlatform {

bool CheckStore(std::string& problem)
{
    const boost::filesystem::path folder = Registry::RegistryStorePosix::GetStoreFolder();
    // With an error code a missing folder does not throw: exists() is then false, and a store not
    // made yet passes this test.
    boost::system::error_code statusError;
    const boost::filesystem::file_status status = boost::filesystem::status(folder, statusError);
    if (boost::filesystem::exists(status) && !boost::filesystem::is_directory(status))
    {
        problem = "the store folder " + folder.string() + " is not a folder";
        return false;
    }
    std::string untrusted;
    if (!Core::FileTrustPosix::AreFoldersTrusted(folder, untrusted))
    {
        problem = untrusted;
        return false;
    }
    // A machine key that others could have made or read would protect nothing.
    const boost::filesystem::path keyFile = Crypto::DataProtectionPosix::GetMachineKeyFile();
    // A bare file name has no parent path: "machine.key" gives ".", so the current folder is
    // checked instead of an empty path.
    const boost::filesystem::path keyFolder = keyFile.has_parent_path() ? keyFile.parent_path() : ".";
    if (!Core::FileTrustPosix::AreFoldersTrusted(keyFolder, untrusted))
    {
        problem = untrusted;
        return false;
    }
    boost::system::error_code keyError;
    // symlink_status looks at the link itself, so a link whose target is missing still counts as
    // existing and must pass Load. An absent key is accepted, because PrepareProtection makes it
    // later.
    if (boost::filesystem::exists(boost::filesystem::symlink_status(keyFile, keyError)))
    {
        Crypto::DataProtectionMachineKeyPosix key;
        if (!key.Load(keyFile, untrusted))
        {
            problem = untrusted;
            return false;
        }
    }
    boost::shared_ptr<const Registry::RegistryHive> hive;
    const int loaded = Registry::RegistryStorePosix::LoadHive(L"HKEY_LOCAL_MACHINE", hive);
    // FileNotFound counts as success: before the first settings are written there is no hive to
    // load.
    if (loaded == Registry::RegistryResult::Success || loaded == Registry::RegistryResult::FileNotFound)
    {
        return true;
    }
    boost::filesystem::path file;
    // This call also fills in file, so it must come before the message is put together.
    const std::string reason = Registry::RegistryStorePosix::TakeLastFailure(file);
    problem = file.string() + ": " + (reason.empty() ? std::string("the store cannot be read") : reason);
    return false;
}

bool CheckStorablePath(const boost::filesystem::path& file, std::string& problem)
{
    // The store holds the path as Unicode text: bytes that are not UTF-8 would come back as other
    // bytes, naming a file that does not exist.
    const std::string pathText = file.string();
    // The round trip must give back the same bytes. StoredFileName makes the same conversion to
    // wide text, so a path that passes here keeps its name in the store.
    if (Core::WideToUtf8(Core::Utf8ToWide(pathText)) != pathText)
    {
        problem = "the path " + pathText + " is not UTF-8 text, which the store cannot hold; rename the file";
        return false;
    }
    return true;
}

void PrepareProtection(std::ostream& output)
{
    const boost::filesystem::path keyFile = Crypto::DataProtectionPosix::GetMachineKeyFile();
    // True means the key was made just now, so a later run that finds the key prints nothing.
    if (Crypto::DataProtectionMachineKeyPosix::CreateIfMissing(keyFile))
    {
        output << "Created the machine key " << Core::OutsideText::ForConsole(keyFile.string()) << "\n";
    }
}

void SetStringValues(Registry::Hive hive, const std::wstring& keyPath,
                     const Registry::RegistryFileEditor::StringValues& values)
{
    Registry::RegistryStoreWriterPosix::SetStringValues(hive, keyPath, values);
}

boost::filesystem::path PathFromUtf8(const std::string& text)
{
    // The native path form is narrow here, so the bytes are taken as they are, without conversion.
    return boost::filesystem::path(text);
}

std::wstring StoredFileName(const boost::filesystem::path& file)
{
    return Core::Utf8ToWide(file.string());
}

std::string DescribeStore()
{
    return Registry::RegistryStorePosix::GetHiveFile(L"HKEY_LOCAL_MACHINE").string();
}

const char* UsageEnvironment()
{
    return "Creates the machine key (mode 0600) when it is missing.\n"
           "Environment: TORVEX_REGISTRY_DIR (store folder, default /etc/torvex/registry),\n"
           "TORVEX_MACHINE_KEY (default /etc/torvex/machine.key), TORVEX_CONFIG (settings file).\n";
}

std::string HelpFiles()
{
    return "  $TORVEX_REGISTRY_DIR/HKEY_LOCAL_MACHINE.reg  the settings store (registry export format)\n"
           "  $TORVEX_MACHINE_KEY                         the 32-byte machine key\n"
           "  $TORVEX_CONFIG (default " +
           Framework::ConfigurationManager::BuiltInFile().string() + ")  Torvex.Vorn.TlsCertificatePasswordEntropy\n";
}

const char* HelpExample()
{
    // The doubled backslash prints as one, so the reader sees '%s\n', whose line break ends the
    // password line.
    return "  printf '%s\\n' \"$PFX_PASSWORD\" | sudo quorvel-store /etc/ssl/private/site.pfx\n"
           "  sudo quorvel /validate-existing\n";
}

}}} // namespace Torvex::Vorn::VornStorePlatform
