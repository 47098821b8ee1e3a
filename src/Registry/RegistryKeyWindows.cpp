/*
 * Carries out the platform's key operations with Win32 registry calls. OpenKey goes one component
 * down from the parent's handle, or from the hive's predefined handle when there is no parent, and
 * hands the new handle to a heap object that the closer deletes. QueryValue reads from such an
 * object.
 */
#include "Registry/RegistryKeyPlatform.h"

#include "Core/HandleWindows.h"

#include <windows.h>

namespace Torvex { namespace Registry { namespace Platform {

// A key of the system registry; never one of the predefined roots.
struct OpenRegistryKey
{
    Core::RegistryKeyOwnerWindows key;
};

void OpenRegistryKeyCloser::operator()(OpenRegistryKey* key) const noexcept
{
    std::default_delete<OpenRegistryKey>()(key);
}

// The system registry gives its result number and nothing more: `detail` stays empty.
int OpenKey(Hive hive, const OpenRegistryKey* parent, const std::wstring& component, unsigned long access,
            OpenRegistryKeyPointer& key, RegistryFailureDetail&)
{
    const HKEY from = parent != nullptr ? parent->key.get() : reinterpret_cast<HKEY>(GetHiveHandle(hive));
    HKEY child = nullptr;
    // The child is wrapped only after success, so a failed call leaves the caller's pointer as it
    // was.
    const LONG result = RegOpenKeyExW(from, component.c_str(), 0, static_cast<REGSAM>(access), &child);
    if (result != ERROR_SUCCESS)
    {
        return static_cast<int>(result);
    }
    key.reset(new OpenRegistryKey{Core::RegistryKeyOwnerWindows(child)});
    return ERROR_SUCCESS;
}

int QueryValue(const OpenRegistryKey& key, const std::wstring& name, std::uint32_t& type, std::uint8_t* data,
               std::uint32_t& size)
{
    DWORD valueType = 0;
    // Capacity on the way in, length on the way out: with 256 bytes for a 300-byte value the call
    // returns ERROR_MORE_DATA and 300 here.
    DWORD valueSize = size;
    const LONG result = RegQueryValueExW(key.key.get(), name.c_str(), nullptr, &valueType, data, &valueSize);
    type = static_cast<std::uint32_t>(valueType);
    size = static_cast<std::uint32_t>(valueSize);
    // The system's number is passed on unchanged; RegistryKey compares it with the RegistryResult
    // numbers.
    return static_cast<int>(result);
}

}}} // namespace Torvex::Registry::Platform
