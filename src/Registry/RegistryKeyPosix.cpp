#include "Registry/RegistryKeyPlatform.h"

#include "Registry/RegistryErrorCategory.h"
#include "Registry/RegistryKeyHandle.h"
#include "Registry/RegistryStorePosix.h"

#include <utility>

namespace Torvex { namespace Registry { namespace Platform {

// A key of the store: the hive's snapshot and the key's path in it.
struct OpenRegistryKey
{
    std::unique_ptr<RegistryKeyHandle> handle;
};

void OpenRegistryKeyCloser::operator()(OpenRegistryKey* key) const noexcept
{
    std::default_delete<OpenRegistryKey>()(key);
}

int OpenKey(Hive hive, const OpenRegistryKey* parent, const std::wstring& component, unsigned long access,
            OpenRegistryKeyPointer& key, RegistryFailureDetail& detail)
{
    std::unique_ptr<RegistryKeyHandle> child;
    const int result = parent != nullptr ? RegistryStorePosix::OpenKey(*parent->handle, component, access, child)
                                         : RegistryStorePosix::OpenKey(GetHiveHandle(hive), component, access, child);
    if (result != RegistryResult::Success)
    {
        // Why the hive's file could not be read, where that was the failure.
        detail.reason = RegistryStorePosix::TakeLastFailure(detail.file);
        return result;
    }
    key.reset(new OpenRegistryKey{std::move(child)});
    return RegistryResult::Success;
}

int QueryValue(const OpenRegistryKey& key, const std::wstring& name, std::uint32_t& type, std::uint8_t* data,
               std::uint32_t& size)
{
    return RegistryStorePosix::QueryValue(*key.handle, name, type, data, size);
}

}}} // namespace Torvex::Registry::Platform
