/*
 * Owns a C stream and closes it at destruction; a null stream is accepted and skipped.
 */
#include "Utility/Logging/StdioFileHandle.h"

namespace Torvex { namespace Utility {

StdioFileHandle::StdioFileHandle(std::FILE* stream) : stream_(stream) {}

StdioFileHandle::~StdioFileHandle()
{
    if (stream_ != nullptr)
        std::fclose(stream_);
}

}} // namespace Torvex::Utility
