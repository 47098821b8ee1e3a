#pragma once

#include <set>
#include <string>

namespace Torvex { namespace Logging {

// The names of a "|"-separated list, each trimmed of blanks, tabs and line breaks; empty names
// are dropped and duplicates collapse.
std::set<std::string> SplitNamespaceList(const std::string& text);

}} // namespace Torvex::Logging
