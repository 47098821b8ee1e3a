#pragma once

#include "Registry/RegistryHive.h"

#include <cstddef>
#include <string>
#include <vector>

namespace Torvex { namespace Registry {

// One logical entry of a store file: a section line or a value with its continuation lines.
// Header, blank and comment lines are not entries.
struct RegistryFileEntry
{
    enum class Kind
    {
        Section,
        Value,
    };

    Kind kind;
    std::size_t firstLine;              // index into the file's physical lines
    std::size_t lineCount;              // physical lines the entry takes
    std::vector<std::wstring> keyPath;  // the section's key below the hive root (also set for values)
    std::wstring valueName;             // values only; empty for the default value
};

}} // namespace Torvex::Registry
