#pragma once

#include <boost/filesystem/path.hpp>

#include <string>

namespace Torvex { namespace Core {

// The one place where a command-line argument becomes a path, and a path becomes the program's
// narrow text again. Both programs take their file arguments through it, so a name opens whatever
// characters it holds: on Windows the path keeps the wide text the system gave (the ANSI code page
// cannot hold every name), on Linux the exact bytes of the argument.
class CommandLinePath
{
public:
    CommandLinePath() = delete;

    // The file an argument names; `argument` as the runner holds it (PreservedBytes on Linux).
    static boost::filesystem::path FromArgument(const std::wstring& argument);

    // The path as the programs show it: UTF-8 on Windows (from the wide form), the exact bytes on
    // Linux, where they are shown as outside text.
    static std::string Text(const boost::filesystem::path& path);
};

}} // namespace Torvex::Core
