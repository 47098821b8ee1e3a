#pragma once

#include "Registry/Hive.h"
#include "Registry/RegistryFileEditor.h"

#include <string>

namespace Torvex { namespace Registry {

// Writes string values into the system registry for administration tools; the registry
// classes themselves only read.
class RegistryStoreWriterWindows
{
public:
    // Sets REG_SZ values (with their terminating zero) under the key, a backslash-separated path
    // below the hive, creating the key when missing; other values stay. Failures:
    // RegistryException with the system's error code, the key path and the value name.
    static void SetStringValues(Hive hive, const std::wstring& keyPath, const RegistryFileEditor::StringValues& values);
};

}} // namespace Torvex::Registry
