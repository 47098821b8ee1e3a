/*
 * Points the registry folder and machine key variables into the caller's folder when constructed,
 * so that Write, called afterwards, puts string values under Software\Torvex of the local machine
 * hive in that folder.
 */
#include "Quorvel/StoredSettings.h"

#include "Registry/Hive.h"
#include "Registry/RegistryStoreWriterPosix.h"

namespace Torvex { namespace Test {

StoredSettings::StoredSettings(const boost::filesystem::path& folder)
{
    environment_.Set("TORVEX_REGISTRY_DIR", (folder / "registry").string());
    environment_.Set("TORVEX_MACHINE_KEY", (folder / "machine.key").string());
}

StoredSettings::~StoredSettings() = default;

void StoredSettings::Write(const std::vector<std::pair<std::wstring, std::wstring>>& values) const
{
    Registry::RegistryStoreWriterPosix::SetStringValues(Registry::Hive::LocalMachine, L"Software\\Torvex", values);
}

}} // namespace Torvex::Test
