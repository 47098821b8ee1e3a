#pragma once

#include <boost/date_time/posix_time/ptime.hpp>
#include <boost/filesystem/path.hpp>

#include <cstdint>

namespace Torvex { namespace Logging {

// One log or archive file of the log folder.
struct LogFileInfo
{
    boost::filesystem::path path;
    std::uint64_t size = 0;
    // Last modification, UTC.
    boost::posix_time::ptime time;
};

}} // namespace Torvex::Logging
