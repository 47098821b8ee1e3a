#pragma once

#include "Registry/RegistryFileReader.h"
#include "Core/SimpleBuffer.h"

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace Torvex { namespace Registry {

// Changes string values of one key in a store file and keeps every other line byte for byte,
// in the file's own encoding and line breaks.
class RegistryFileEditor
{
public:
    using StringValues = std::vector<std::pair<std::wstring, std::wstring>>;

    // The bytes of a new, empty store file ("Windows Registry Editor Version 5.00", UTF-8).
    static std::vector<std::uint8_t> MakeEmptyFile();

    // The file (`original`, which `reader` has read successfully) with the values set as REG_SZ
    // under the key: earlier lines of those values under that key are dropped, and the new ones
    // go to the end of the key's last section, or into a new section at the end of the file.
    static std::vector<std::uint8_t> SetStringValues(const RegistryFileReader& reader, Core::ConstBufferDescriptor original,
                                                     const std::wstring& hiveName, const std::vector<std::wstring>& keyPath,
                                                     const StringValues& values);

    // The line of one value: "Name"="text" with \\ and \" escapes, or hex(1): bytes when the
    // text holds a control character, which a quoted text cannot carry.
    static std::wstring MakeValueLine(const std::wstring& name, const std::wstring& text, bool version4);
};

}} // namespace Torvex::Registry
