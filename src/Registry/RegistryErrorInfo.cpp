/*
 * Turns the registry key and value names carried by exceptions into log text; the line feed is
 * added after ForLog has handled the name.
 */
#include "Registry/RegistryErrorInfo.h"

#include "Core/OutsideText.h"
#include "Core/StringConversion.h"

namespace Torvex { namespace Registry {

std::string to_string(const TagRegistryKey& info)
{
    return Core::OutsideText::ForLog(Core::WideToUtf8(info.value())) + "\n";
}

std::string to_string(const TagRegistryValue& info)
{
    return Core::OutsideText::ForLog(Core::WideToUtf8(info.value())) + "\n";
}

}} // namespace Torvex::Registry
