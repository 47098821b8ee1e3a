/*
 * Creates or opens one key under a hive through the Win32 registry API, then writes each given
 * pair to it as a REG_SZ value. All the writes use the one handle opened first and follow the
 * order of `values`; nothing is rolled back, so a failure partway leaves the earlier values
 * written. Either step turns a failing status into a RegistryException.
 */
#include "Registry/RegistryStoreWriterWindows.h"

#include "Registry/RegistryErrorCategory.h"
#include "Registry/RegistryException.h"
#include "Core/HandleWindows.h"

#include <windows.h>

namespace Torvex { namespace Registry {

void RegistryStoreWriterWindows::SetStringValues(Hive hive, const std::wstring& keyPath,
                                                 const RegistryFileEditor::StringValues& values)
{
    const std::wstring keyName = GetHiveName(hive) + L'\\' + keyPath;
    HKEY created = nullptr;
    const LONG createResult = RegCreateKeyExW(reinterpret_cast<HKEY>(GetHiveHandle(hive)), keyPath.c_str(), 0, nullptr,
                                              REG_OPTION_NON_VOLATILE, KEY_SET_VALUE, nullptr, &created, nullptr);
    if (createResult != ERROR_SUCCESS)
    {
        throw RegistryException(TORVEX_THROW_LOCATION, MakeRegistryErrorCode(static_cast<int>(createResult)), keyName,
                                std::wstring());
    }
    const Core::RegistryKeyOwnerWindows key(created);
    for (const auto& value : values)
    {
        // The size is in bytes and counts the terminating zero, with wchar_t being 2 bytes on
        // Windows: "ab" gives (2 + 1) * 2 = 6.
        const DWORD size = static_cast<DWORD>((value.second.size() + 1) * sizeof(wchar_t));
        const LONG result = RegSetValueExW(key.get(), value.first.c_str(), 0, REG_SZ,
                                           reinterpret_cast<const BYTE*>(value.second.c_str()), size);
        if (result != ERROR_SUCCESS)
        {
            throw RegistryException(TORVEX_THROW_LOCATION, MakeRegistryErrorCode(static_cast<int>(result)), keyName,
                                    value.first);
        }
    }
}

}} // namespace Torvex::Registry
