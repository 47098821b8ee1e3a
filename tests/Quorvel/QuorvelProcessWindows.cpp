/*
 * Runs the Windows program for the tests and evens out its line ends. Run passes the arguments,
 * the input and the environment that names the home folder's torvex.conf to RunChild, then puts
 * both captured streams through LineFeeds.
 */
#include "Quorvel/QuorvelProcess.h"

#include "Support/BuildFile.h"

#include <utility>

namespace Torvex { namespace Test {

namespace {

// "\r\n" back to "\n"; a carriage return on its own stays.
std::string LineFeeds(const std::string& text)
{
    std::string lines;
    lines.reserve(text.size());
    for (std::string::size_type at = 0; at < text.size(); ++at)
    {
        // The size check comes before text[at + 1] is read. "a\r\nb" becomes "a\nb", while "a\rb"
        // keeps its '\r'.
        if (text[at] != '\r' || at + 1 == text.size() || text[at + 1] != '\n')
        {
            lines += text[at];
        }
    }
    return lines;
}

} // namespace

QuorvelProcess::QuorvelProcess(boost::filesystem::path home) : home_(std::move(home))
{
}

std::string QuorvelProcess::Program()
{
    return BuildFile("quorvel.exe");
}

std::string QuorvelProcess::Line(const std::string& text)
{
    return text + "\r\n";
}

std::map<std::string, std::string> QuorvelProcess::Environment() const
{
    return {{"TORVEX_CONFIG", (home_ / "torvex.conf").string()}};
}

ChildResult QuorvelProcess::Run(const std::vector<std::string>& arguments, const std::string& input) const
{
    ChildResult result = RunChild(Program(), arguments, ChildOptions{Environment(), input});
    result.output = LineFeeds(result.output);
    result.errors = LineFeeds(result.errors);
    return result;
}

}} // namespace Torvex::Test
