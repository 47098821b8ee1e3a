#pragma once

#include <boost/exception/info.hpp>

#include <string>

namespace Torvex { namespace Registry {

struct TagRegistryKeyTag;
struct TagRegistryValueTag;

using TagRegistryKey = boost::error_info<TagRegistryKeyTag, std::wstring>;
using TagRegistryValue = boost::error_info<TagRegistryValueTag, std::wstring>;

// The name as UTF-8 with a line feed appended.
std::string to_string(const TagRegistryKey& info);
std::string to_string(const TagRegistryValue& info);

}} // namespace Torvex::Registry
