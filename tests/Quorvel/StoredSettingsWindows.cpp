#include "Quorvel/StoredSettings.h"

#include "Registry/Hive.h"
#include "Registry/RegistryStoreWriterWindows.h"

#include <windows.h>

namespace Torvex { namespace Test {

namespace {

const wchar_t* const SettingsKey = L"Software\\Torvex";

// A key that is not there is fine: the settings are empty either way.
void DeleteSettings()
{
    ::RegDeleteTreeW(HKEY_LOCAL_MACHINE, SettingsKey);
}

} // namespace

StoredSettings::StoredSettings(const boost::filesystem::path&)
{
    DeleteSettings();
}

StoredSettings::~StoredSettings()
{
    DeleteSettings();
}

void StoredSettings::Write(const std::vector<std::pair<std::wstring, std::wstring>>& values) const
{
    Registry::RegistryStoreWriterWindows::SetStringValues(Registry::Hive::LocalMachine, SettingsKey, values);
}

}} // namespace Torvex::Test
