#include "Core/CommandLinePath.h"

#include "Core/StringConversion.h"

namespace Torvex { namespace Core {

// The wide argument as it is: boost's narrow forms would pass through the ANSI code page.
boost::filesystem::path CommandLinePath::FromArgument(const std::wstring& argument)
{
    return boost::filesystem::path(argument);
}

std::string CommandLinePath::Text(const boost::filesystem::path& path)
{
    return WideToUtf8(path.wstring());
}

}} // namespace Torvex::Core
