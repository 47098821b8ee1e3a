#pragma once

#include "Support/TestFolder.h"

#include <boost/filesystem/path.hpp>
#include <boost/system/error_code.hpp>

#include <functional>
#include <vector>

// A log file that cannot be packed, made by `make` in the given folder, and the code the
// compressor reports for it.
struct UnusableLogFile
{
    const char* label;
    std::function<boost::filesystem::path(const Torvex::Test::TestFolder&)> make;
    boost::system::error_code expected;
};

// The kinds only this platform's file system has.
std::vector<UnusableLogFile> PlatformUnusableLogFiles();
