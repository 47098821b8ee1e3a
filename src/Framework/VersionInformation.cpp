/*
 * Turns four macros set by the build into numbers and a dotted text; compilation stops if one of
 * them is undefined.
 */
#include "Framework/VersionInformation.h"

#include <string>

// The build passes the numbers of the project's version.
#if !defined(TORVEX_VERSION_MAJOR) || !defined(TORVEX_VERSION_MINOR) || !defined(TORVEX_VERSION_BUILD) \
    || !defined(TORVEX_VERSION_REVISION)
#error "The build must define TORVEX_VERSION_MAJOR, _MINOR, _BUILD and _REVISION"
#endif

namespace Torvex { namespace Application {

std::uint32_t VersionInformation::GetMajor() const
{
    return TORVEX_VERSION_MAJOR;
}

std::uint32_t VersionInformation::GetMinor() const
{
    return TORVEX_VERSION_MINOR;
}

std::uint32_t VersionInformation::GetBuild() const
{
    return TORVEX_VERSION_BUILD;
}

std::uint32_t VersionInformation::GetRevision() const
{
    return TORVEX_VERSION_REVISION;
}

std::string VersionInformation::ToString() const
{
    return std::to_string(GetMajor()) + '.' + std::to_string(GetMinor()) + '.' + std::to_string(GetBuild()) + '.' +
           std::to_string(GetRevision());
}

}} // namespace Torvex::Application
