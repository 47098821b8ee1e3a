#pragma once

namespace Torvex { namespace Utility {

class LogProducerFactory;

// Sets up logging for the process (the settings this program logs with) and makes the factory.
struct LogProducerFactoryCreator
{
    // Throws FilesystemException when the log folder cannot be created.
    static LogProducerFactory* Create();
};

}} // namespace Torvex::Utility
