#include "Registry/RegistryKey.h"

#include "Registry/RegistryException.h"
#include "Registry/RegistryValue.h"

#include <boost/system/error_code.hpp>

#include <windows.h>

namespace Torvex { namespace Registry {

// The Windows build does not read the system registry yet: every key is reported as not
// readable (ERROR_CALL_NOT_IMPLEMENTED in the system category), never as missing, so that no
// caller takes the stored settings for absent.
class RegistryKeyHandle
{
};

namespace {

boost::system::error_code NotImplemented()
{
    return boost::system::error_code(ERROR_CALL_NOT_IMPLEMENTED, boost::system::system_category());
}

} // namespace

RegistryKey::RegistryKey(ConstructionToken, std::unique_ptr<RegistryKeyHandle> keyHandle, std::wstring keyName)
    : keyHandle_(std::move(keyHandle)), keyName_(std::move(keyName))
{
}

RegistryKey::~RegistryKey() = default;

int RegistryKey::OpenKeyPath(Hive, const std::vector<std::wstring>&, unsigned long, std::unique_ptr<RegistryKeyHandle>&)
{
    return ERROR_CALL_NOT_IMPLEMENTED;
}

boost::shared_ptr<RegistryKey> RegistryKey::OpenExisting(Hive, const std::wstring&, unsigned long,
                                                         boost::system::error_code& error)
{
    error = NotImplemented();
    return boost::shared_ptr<RegistryKey>();
}

boost::shared_ptr<RegistryKey> RegistryKey::OpenExisting(Hive hive, const std::wstring& path, unsigned long access)
{
    boost::system::error_code error;
    boost::shared_ptr<RegistryKey> key = OpenExisting(hive, path, access, error);
    if (error)
    {
        throw RegistryException(TORVEX_THROW_LOCATION, error, GetHiveName(hive) + L'\\' + path, std::wstring());
    }
    return key;
}

boost::shared_ptr<RegistryValue> RegistryKey::GetExistingValue(const std::wstring&, boost::system::error_code& error)
{
    error = NotImplemented();
    return boost::shared_ptr<RegistryValue>();
}

boost::shared_ptr<RegistryValue> RegistryKey::GetExistingValue(const std::wstring& name)
{
    boost::system::error_code error;
    boost::shared_ptr<RegistryValue> value = GetExistingValue(name, error);
    if (error)
    {
        throw RegistryException(TORVEX_THROW_LOCATION, error, keyName_, name);
    }
    return value;
}

}} // namespace Torvex::Registry
