#include "Vorn/VornTlsCertificateRegistryValues.h"

#include "Registry/RegistryAccess.h"
#include "Registry/RegistryErrorCategory.h"
#include "Registry/RegistryException.h"
#include "Registry/RegistryKey.h"
#include "Registry/RegistryValue.h"

#include <boost/exception/get_error_info.hpp>

#include <exception>

namespace Torvex { namespace Vorn {

const wchar_t* const VornTlsCertificateRegistryValues::KeyPath = L"Software\\Torvex";
const wchar_t* const VornTlsCertificateRegistryValues::CertificateFileName = L"NUVCertFile";
const wchar_t* const VornTlsCertificateRegistryValues::PasswordName = L"NUVCertPass";
const wchar_t* const VornTlsCertificateRegistryValues::ToolVersionName = L"NUVToolVer";

namespace {

bool IsNotFound(const boost::system::error_code& error)
{
    return error == Registry::MakeRegistryErrorCode(Registry::RegistryResult::FileNotFound);
}

// The value, or an empty pointer when the key does not hold it; other failures throw.
boost::shared_ptr<Registry::RegistryValue> FindValue(Registry::RegistryKey& key, const wchar_t* name)
{
    boost::system::error_code error;
    boost::shared_ptr<Registry::RegistryValue> value = key.GetExistingValue(name, error);
    if (error && !IsNotFound(error))
    {
        return key.GetExistingValue(name);
    }
    return value;
}

} // namespace

void VornTlsCertificateRegistryValues::ReadValues(std::wstring& certificateFile, std::wstring& password,
                                                  std::wstring& toolVersion)
{
    boost::shared_ptr<Registry::RegistryKey> key;
    try
    {
        key = Registry::RegistryKey::OpenExisting(Registry::Hive::LocalMachine, KeyPath,
                                                  Registry::RegistryAccess::GenericRead);
    }
    catch (const Registry::RegistryException& error)
    {
        // No store, or no key in it: this machine has no stored settings. A store that exists
        // but cannot be read or parsed is a failure of its own.
        const boost::system::error_code* code = boost::get_error_info<Core::TagErrorCode>(error);
        if (code != nullptr && IsNotFound(*code))
        {
            return;
        }
        throw;
    }
    const auto passwordValue = FindValue(*key, PasswordName);
    const auto certificateFileValue = FindValue(*key, CertificateFileName);
    const auto toolVersionValue = FindValue(*key, ToolVersionName);
    if (!certificateFileValue)
    {
        return;
    }

    try
    {
        certificateFile = certificateFileValue->GetString();
        if (passwordValue)
        {
            password = passwordValue->GetString();
        }
        if (toolVersionValue)
        {
            toolVersion = toolVersionValue->GetString();
        }
    }
    catch (const Registry::RegistryException&)
    {
        // A value that is not a string leaves it and the outputs after it unchanged.
    }
    catch (const std::exception&)
    {
    }
}

}} // namespace Torvex::Vorn
