/*
 * Runs the quorvel program of this build as a child process on POSIX, passing variables that put
 * its configuration, data, registry and machine key below one home folder.
 */
#include "Quorvel/QuorvelProcess.h"

#include "Support/BuildFile.h"

#include <utility>

namespace Torvex { namespace Test {

QuorvelProcess::QuorvelProcess(boost::filesystem::path home) : home_(std::move(home))
{
}

std::string QuorvelProcess::Program()
{
    return BuildFile("quorvel");
}

std::string QuorvelProcess::Line(const std::string& text)
{
    // Empty text still gives one line, a lone line feed.
    return text + "\n";
}

std::map<std::string, std::string> QuorvelProcess::Environment() const
{
    // Only names paths, creating nothing: home /tmp/a gives TORVEX_REGISTRY_DIR=/tmp/a/registry.
    return {{"HOME", home_.string()},
            {"XDG_DATA_HOME", (home_ / "data").string()},
            {"TORVEX_CONFIG", (home_ / "torvex.conf").string()},
            {"TORVEX_REGISTRY_DIR", (home_ / "registry").string()},
            {"TORVEX_MACHINE_KEY", (home_ / "machine.key").string()}};
}

// The streams as they are: a carriage return on Linux is the program's own.
ChildResult QuorvelProcess::Run(const std::vector<std::string>& arguments, const std::string& input) const
{
    return RunChild(Program(), arguments, ChildOptions{Environment(), input});
}

}} // namespace Torvex::Test
