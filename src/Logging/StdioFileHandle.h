#pragma once

#include <boost/noncopyable.hpp>

#include <cstdio>

namespace Torvex { namespace Logging {

// Owns one C stdio stream and closes it when destroyed.
class StdioFileHandle : private boost::noncopyable
{
public:
    // Takes ownership of an open stream.
    explicit StdioFileHandle(std::FILE* stream);
    ~StdioFileHandle();

    std::FILE* Get() const { return stream_; }

private:
    std::FILE* stream_;
};

}} // namespace Torvex::Logging
