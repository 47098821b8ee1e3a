/*
 * Cuts the text at each '|', trims both ends of every piece by index and copies only what remains
 * into the set.
 */
#include "Logging/SplitNamespaceList.h"

#include <cstddef>

namespace Torvex { namespace Logging {

namespace {

bool IsBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

} // namespace

std::set<std::string> SplitNamespaceList(const std::string& text)
{
    std::set<std::string> names;
    std::size_t start = 0;
    // Equality admits the empty piece after a final '|': for "a|", start reaches 2, that piece is
    // dropped, and start becomes 3, which ends the loop.
    while (start <= text.size())
    {
        std::size_t end = text.find('|', start);
        if (end == std::string::npos)
            end = text.size();
        std::size_t first = start;
        std::size_t last = end;
        while (first < last && IsBlank(text[first]))
            ++first;
        while (last > first && IsBlank(text[last - 1]))
            --last;
        if (last > first)
            names.insert(text.substr(first, last - first));
        start = end + 1;
    }
    return names;
}

}} // namespace Torvex::Logging
