/*
 * Translates between hive numbers, hive names and root handles by searching one constant table
 * from top to bottom. The table holds the handles as 32-bit values, and they are widened at each
 * lookup. Nothing here throws for an unknown input: it yields 0 or an empty name, which callers
 * have to check.
 */
#include "Registry/Hive.h"


namespace Torvex { namespace Registry {

namespace {

struct HiveEntry
{
    Hive hive;
    std::int32_t handle;
    const wchar_t* name;
};

// The handles are 32-bit values with the top bit set; widening them through a signed type
// gives the registry's sign-extended form.
const HiveEntry Hives[] = {
    {Hive::ClassesRoot, static_cast<std::int32_t>(0x80000000u), L"HKEY_CLASSES_ROOT"},
    {Hive::CurrentUser, static_cast<std::int32_t>(0x80000001u), L"HKEY_CURRENT_USER"},
    {Hive::LocalMachine, static_cast<std::int32_t>(0x80000002u), L"HKEY_LOCAL_MACHINE"},
    {Hive::Users, static_cast<std::int32_t>(0x80000003u), L"HKEY_USERS"},
    {Hive::PerformanceData, static_cast<std::int32_t>(0x80000004u), L"HKEY_PERFORMANCE_DATA"},
    {Hive::PerformanceText, static_cast<std::int32_t>(0x80000050u), L"HKEY_PERFORMANCE_TEXT"},
    {Hive::PerformanceNlsText, static_cast<std::int32_t>(0x80000060u), L"HKEY_PERFORMANCE_NLSTEXT"},
    {Hive::CurrentConfig, static_cast<std::int32_t>(0x80000005u), L"HKEY_CURRENT_CONFIG"},
    {Hive::DynData, static_cast<std::int32_t>(0x80000006u), L"HKEY_DYN_DATA"},
};

RootHandle ToHandle(std::int32_t value)
{
    // The signed step copies the top bit upwards: with 64-bit pointers 0x80000002 becomes
    // 0xFFFFFFFF80000002, with 32-bit pointers it stays 0x80000002.
    return static_cast<RootHandle>(static_cast<std::intptr_t>(value));
}

const HiveEntry* Find(Hive hive)
{
    for (const HiveEntry& entry : Hives)
    {
        if (entry.hive == hive)
        {
            return &entry;
        }
    }
    // Reached for a number cast to Hive that has no row in the table.
    return nullptr;
}

} // namespace

RootHandle GetHiveHandle(Hive hive)
{
    const HiveEntry* entry = Find(hive);
    return entry != nullptr ? ToHandle(entry->handle) : 0;
}

std::wstring GetHiveName(Hive hive)
{
    const HiveEntry* entry = Find(hive);
    return entry != nullptr ? entry->name : std::wstring();
}

std::wstring GetHiveNameFromHandle(RootHandle handle)
{
    for (const HiveEntry& entry : Hives)
    {
        // Both sides are compared in widened form, so on 64-bit a plain 0x80000002 matches no
        // hive. 0 is what GetHiveHandle returns for "no hive" and must not find a name.
        if (handle != 0 && ToHandle(entry.handle) == handle)
        {
            return entry.name;
        }
    }
    return std::wstring();
}

}} // namespace Torvex::Registry
