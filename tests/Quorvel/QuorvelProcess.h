#pragma once

#include "Support/RunChild.h"

#include <boost/filesystem/path.hpp>

#include <map>
#include <string>
#include <vector>

namespace Torvex { namespace Test {

// quorvel as the tests start it on this platform, with a home folder of its own. Its configuration
// file is home/torvex.conf (absent unless a test writes it); on Linux its log, stored settings and
// machine key are below home as well. On Windows the log goes to the user's log folder, shared by
// every run, and the stored settings are the machine's registry.
class QuorvelProcess
{
public:
    explicit QuorvelProcess(boost::filesystem::path home);

    // The program file of this build.
    static std::string Program();

    // A line of standard input as this platform's console ends it.
    static std::string Line(const std::string& text);

    // The variables the program is started with.
    std::map<std::string, std::string> Environment() const;

    // Runs the program to its end; the console's line ends, as the program's text-mode streams
    // write them on Windows, are read back as line feeds.
    ChildResult Run(const std::vector<std::string>& arguments, const std::string& input = std::string()) const;

private:
    boost::filesystem::path home_;
};

}} // namespace Torvex::Test
