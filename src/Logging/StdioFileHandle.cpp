/*
 * Closes the owned stream on destruction; a null stream is skipped, as fclose needs a real one.
 */
#include "Logging/StdioFileHandle.h"

namespace Torvex { namespace Logging {

StdioFileHandle::StdioFileHandle(std::FILE* stream) : stream_(stream) {}

StdioFileHandle::~StdioFileHandle()
{
    if (stream_ != nullptr)
        std::fclose(stream_);
}

}} // namespace Torvex::Logging
