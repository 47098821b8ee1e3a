#include "Vorn/VornTlsCertificateRegistryValues.h"

#include "Registry/RegistryAccess.h"
#include "Registry/RegistryException.h"
#include "Registry/RegistryKey.h"
#include "Registry/RegistryValue.h"

#include <exception>

namespace Torvex { namespace Vorn {

const wchar_t* const VornTlsCertificateRegistryValues::KeyPath = L"Software\\Torvex";
const wchar_t* const VornTlsCertificateRegistryValues::CertificateFileName = L"NUVCertFile";
const wchar_t* const VornTlsCertificateRegistryValues::PasswordName = L"NUVCertPass";
const wchar_t* const VornTlsCertificateRegistryValues::ToolVersionName = L"NUVToolVer";

void VornTlsCertificateRegistryValues::ReadValues(std::wstring& certificateFile, std::wstring& password,
                                                  std::wstring& toolVersion)
{
    try
    {
        const boost::shared_ptr<Registry::RegistryKey> key =
            Registry::RegistryKey::OpenExisting(Registry::Hive::LocalMachine, KeyPath, Registry::RegistryAccess::GenericRead);
        const auto passwordValue = key->GetExistingValue(PasswordName);
        const auto certificateFileValue = key->GetExistingValue(CertificateFileName);
        const auto toolVersionValue = key->GetExistingValue(ToolVersionName);

        certificateFile = certificateFileValue->GetString();
        password = passwordValue->GetString();
        toolVersion = toolVersionValue->GetString();
    }
    catch (const Registry::RegistryException&)
    {
        // Missing or unusable settings count as none.
    }
    catch (const std::exception&)
    {
    }
}

}} // namespace Torvex::Vorn
