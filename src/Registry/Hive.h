#pragma once

#include <cstdint>
#include <string>

namespace Torvex { namespace Registry {

// The predefined roots of the registry.
enum class Hive : int
{
    ClassesRoot = 0,
    CurrentUser = 1,
    LocalMachine = 2,
    Users = 3,
    PerformanceData = 4,
    PerformanceText = 5,
    PerformanceNlsText = 6,
    CurrentConfig = 7,
    DynData = 8,
};

// A root handle: the registry's predefined key value, sign-extended to pointer width.
using RootHandle = std::uintptr_t;

// The root handle of a hive; 0 for a number that names no hive.
RootHandle GetHiveHandle(Hive hive);

// The hive's name as used in key names and messages ("HKEY_LOCAL_MACHINE"); empty for a number
// that names no hive.
std::wstring GetHiveName(Hive hive);

// The name of the hive whose root handle this is; empty for any other value.
std::wstring GetHiveNameFromHandle(RootHandle handle);

}} // namespace Torvex::Registry
