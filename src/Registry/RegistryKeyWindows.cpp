#include "Registry/RegistryKey.h"

#include "Registry/RegistryErrorCategory.h"
#include "Registry/RegistryException.h"
#include "Registry/RegistryKeyHandleWindows.h"
#include "Registry/RegistryValue.h"
#include "Utility/SimpleBuffer.h"

#include <boost/make_shared.hpp>

#include <utility>

namespace Torvex { namespace Registry {

namespace {

constexpr DWORD InitialValueBufferSize = 256;

std::vector<std::wstring> SplitPath(const std::wstring& path)
{
    std::vector<std::wstring> components;
    std::size_t start = 0;
    while (true)
    {
        const std::size_t separator = path.find(L'\\', start);
        if (separator == std::wstring::npos)
        {
            components.push_back(path.substr(start));
            return components;
        }
        components.push_back(path.substr(start, separator - start));
        start = separator + 1;
    }
}

} // namespace

RegistryKey::RegistryKey(ConstructionToken, std::unique_ptr<RegistryKeyHandle> keyHandle, std::wstring keyName)
    : keyHandle_(std::move(keyHandle)), keyName_(std::move(keyName))
{
}

RegistryKey::~RegistryKey() = default;

int RegistryKey::OpenKeyPath(Hive hive, const std::vector<std::wstring>& components, unsigned long access,
                             std::unique_ptr<RegistryKeyHandle>& key)
{
    // Each level is opened from the one before it with the caller's rights; the previous handle
    // closes as soon as the deeper one is open, every handle closes on failure, and the root
    // handle is never closed. An empty component opens its parent once more.
    const HKEY root = reinterpret_cast<HKEY>(GetHiveHandle(hive));
    std::unique_ptr<RegistryKeyHandle> current;
    for (const std::wstring& component : components)
    {
        HKEY child = nullptr;
        const LONG result =
            RegOpenKeyExW(current ? current->Get() : root, component.c_str(), 0, static_cast<REGSAM>(access), &child);
        if (result != ERROR_SUCCESS)
        {
            return static_cast<int>(result);
        }
        current = std::make_unique<RegistryKeyHandle>(child);
    }
    key = std::move(current);
    return ERROR_SUCCESS;
}

boost::shared_ptr<RegistryKey> RegistryKey::OpenExisting(Hive hive, const std::wstring& path, unsigned long access,
                                                         boost::system::error_code& error)
{
    std::unique_ptr<RegistryKeyHandle> handle;
    const int result = OpenKeyPath(hive, SplitPath(path), access, handle);
    error = MakeRegistryErrorCode(result);
    if (result != ERROR_SUCCESS)
    {
        return boost::shared_ptr<RegistryKey>();
    }
    std::wstring keyName = GetHiveName(hive);
    if (!path.empty())
    {
        keyName += L'\\' + path;
    }
    return boost::make_shared<RegistryKey>(ConstructionToken(), std::move(handle), std::move(keyName));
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

boost::shared_ptr<RegistryValue> RegistryKey::GetExistingValue(const std::wstring& name,
                                                               boost::system::error_code& error)
{
    DWORD type = 0;
    DWORD size = InitialValueBufferSize;
    auto buffer = std::make_unique<Utility::SimpleBuffer>(size);
    LONG result = RegQueryValueExW(keyHandle_->Get(), name.c_str(), nullptr, &type, buffer->Data(), &size);
    while (result == ERROR_MORE_DATA)
    {
        // The value may grow between the calls: ask again with the size just reported.
        buffer = std::make_unique<Utility::SimpleBuffer>(size);
        result = RegQueryValueExW(keyHandle_->Get(), name.c_str(), nullptr, &type, buffer->Data(), &size);
    }
    error = MakeRegistryErrorCode(static_cast<int>(result));
    if (result != ERROR_SUCCESS)
    {
        return boost::shared_ptr<RegistryValue>();
    }
    return boost::make_shared<RegistryValue>(static_cast<std::uint32_t>(type), name, shared_from_this(),
                                             Utility::ConstBufferDescriptor{buffer->Data(), size});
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
