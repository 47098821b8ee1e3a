#include "Core/CommandLinePath.h"

#include "Core/PreservedBytes.h"

namespace Torvex { namespace Core {

// Linux paths are bytes: the argument's own, kept through the runner's wide form.
boost::filesystem::path CommandLinePath::FromArgument(const std::wstring& argument)
{
    return boost::filesystem::path(PreservedBytes::ToNarrow(argument));
}

std::string CommandLinePath::Text(const boost::filesystem::path& path)
{
    return path.string();
}

}} // namespace Torvex::Core
