#pragma once

#include "Support/FileContents.h"
#include "Support/TestFolder.h"

#include <boost/filesystem.hpp>

#include <cstdlib>
#include <string>

namespace RegistryTest {

// Points the process's per-user data folder, where the logger writes, at a temporary folder
// before anything logs, so that tests can read what was logged and nothing lands in the home
// folder; and the settings file at a file of that folder, so that no test reads /etc. Obtain it
// before the first log entry and the first setting of the process.
class LogCapture
{
public:
    static LogCapture& Instance()
    {
        static LogCapture capture;
        return capture;
    }

    // Everything logged so far, all log files concatenated.
    std::string Text() const
    {
        std::string text;
        boost::system::error_code error;
        for (boost::filesystem::recursive_directory_iterator it(folder_.Path(), error), end; !error && it != end;
             it.increment(error))
        {
            if (boost::filesystem::is_regular_file(it->path()))
            {
                text += Torvex::Test::ReadFile(it->path());
            }
        }
        return text;
    }

private:
    LogCapture()
    {
        setenv("XDG_DATA_HOME", folder_.Path().c_str(), 1);
        setenv("TORVEX_CONFIG", (folder_.Path() / "torvex.conf").c_str(), 1);
    }

    Torvex::Test::TestFolder folder_;
};

} // namespace RegistryTest
