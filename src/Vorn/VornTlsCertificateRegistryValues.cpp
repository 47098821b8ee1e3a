#include "Vorn/VornTlsCertificateRegistryValues.h"

#include "Registry/RegistryAccess.h"
#include "Registry/RegistryErrorCategory.h"
#include "Registry/RegistryException.h"
#include "Registry/RegistryKey.h"
#include "Registry/RegistryValue.h"
#include "Core/ErrorInfo.h"
#include "Core/StringConversion.h"

#include <boost/exception/get_error_info.hpp>

#include <cstdint>
#include <string>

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

std::string TypeName(std::uint32_t type)
{
    static const char* const Names[] = {"REG_NONE",      "REG_SZ",   "REG_EXPAND_SZ",
                                        "REG_BINARY",    "REG_DWORD", "REG_DWORD_BIG_ENDIAN",
                                        "REG_LINK",      "REG_MULTI_SZ", "REG_RESOURCE_LIST",
                                        "REG_FULL_RESOURCE_DESCRIPTOR", "REG_RESOURCE_REQUIREMENTS_LIST",
                                        "REG_QWORD"};
    return type < sizeof(Names) / sizeof(Names[0]) ? Names[type] : "type " + std::to_string(type);
}

// The text of a value that exists; a value of another type than REG_SZ or REG_EXPAND_SZ means
// the store is damaged, which is no reason to act as if the value were missing.
std::wstring ReadText(const Registry::RegistryValue& value)
{
    try
    {
        return value.GetString();
    }
    catch (Registry::RegistryException& error)
    {
        error << Core::TagOperatorReason("stored value " + Core::WideToUtf8(value.GetName()) +
                                            " is not text but " + TypeName(value.GetType()) +
                                            ": the stored settings are damaged");
        throw;
    }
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

    // Every value that exists is read before any output is set, so that a damaged value leaves
    // all three as they were.
    std::wstring file;
    std::wstring pass;
    std::wstring version;
    if (certificateFileValue)
    {
        file = ReadText(*certificateFileValue);
    }
    if (passwordValue)
    {
        pass = ReadText(*passwordValue);
    }
    if (toolVersionValue)
    {
        version = ReadText(*toolVersionValue);
    }
    if (!certificateFileValue)
    {
        return;
    }
    certificateFile.swap(file);
    if (passwordValue)
    {
        password.swap(pass);
    }
    if (toolVersionValue)
    {
        toolVersion.swap(version);
    }
}

}} // namespace Torvex::Vorn
