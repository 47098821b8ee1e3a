#pragma once

#include <boost/filesystem/path.hpp>

namespace Torvex { namespace Logging {

class LogProducerFactory;

// Sets up logging for the process (the settings this program logs with) and makes the factory.
struct LogProducerFactoryCreator
{
    // Throws FilesystemException when the log folder cannot be created.
    static LogProducerFactory* Create();

    // The folder this program logs to: the per-user log folder (for every account, an
    // administrator's and the system's too) joined with the executable's file name; not created.
    static boost::filesystem::path LogFolder();
};

}} // namespace Torvex::Logging
