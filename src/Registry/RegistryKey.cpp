#include "Registry/RegistryKey.h"

#include "Registry/RegistryErrorCategory.h"
#include "Registry/RegistryException.h"
#include "Registry/RegistryKeyHandle.h"
#include "Registry/RegistryStorePosix.h"
#include "Registry/RegistryValue.h"
#include "Utility/ErrorInfo.h"
#include "Utility/SimpleBuffer.h"

#include <boost/make_shared.hpp>

#include <utility>

namespace Torvex { namespace Registry {

namespace {

constexpr std::uint32_t InitialValueBufferSize = 256;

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
    // Each level is opened from the one before it; the previous handle closes as soon as the
    // deeper one is open, and every handle closes on failure.
    std::unique_ptr<RegistryKeyHandle> current;
    for (const std::wstring& component : components)
    {
        std::unique_ptr<RegistryKeyHandle> child;
        const int result = current ? RegistryStorePosix::OpenKey(*current, component, access, child)
                                   : RegistryStorePosix::OpenKey(GetHiveHandle(hive), component, access, child);
        if (result != RegistryResult::Success)
        {
            return result;
        }
        current = std::move(child);
    }
    key = std::move(current);
    return RegistryResult::Success;
}

boost::shared_ptr<RegistryKey> RegistryKey::OpenExisting(Hive hive, const std::wstring& path, unsigned long access,
                                                         boost::system::error_code& error)
{
    std::unique_ptr<RegistryKeyHandle> handle;
    const int result = OpenKeyPath(hive, SplitPath(path), access, handle);
    error = MakeRegistryErrorCode(result);
    if (result != RegistryResult::Success)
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
        RegistryException failure(TORVEX_THROW_LOCATION, error, GetHiveName(hive) + L'\\' + path, std::wstring());
        boost::filesystem::path file;
        const std::string reason = RegistryStorePosix::TakeLastFailure(file);
        if (!reason.empty())
        {
            failure << Utility::TagErrorMessage(reason) << Utility::TagOperatorReason(reason)
                    << Utility::TagErrorPath(file);
        }
        throw failure;
    }
    return key;
}

boost::shared_ptr<RegistryValue> RegistryKey::GetExistingValue(const std::wstring& name,
                                                               boost::system::error_code& error)
{
    std::uint32_t type = 0;
    std::uint32_t size = InitialValueBufferSize;
    auto buffer = std::make_unique<Utility::SimpleBuffer>(size);
    int result = RegistryStorePosix::QueryValue(*keyHandle_, name, type, buffer->Data(), size);
    while (result == RegistryResult::MoreData)
    {
        buffer = std::make_unique<Utility::SimpleBuffer>(size);
        result = RegistryStorePosix::QueryValue(*keyHandle_, name, type, buffer->Data(), size);
    }
    error = MakeRegistryErrorCode(result);
    if (result != RegistryResult::Success)
    {
        return boost::shared_ptr<RegistryValue>();
    }
    return boost::make_shared<RegistryValue>(type, name, shared_from_this(),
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
