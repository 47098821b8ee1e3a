#pragma once

#include <boost/noncopyable.hpp>

#include <string>

namespace Torvex { namespace Core {

// A captured call stack; immutable once returned.
class IStackTrace : private boost::noncopyable
{
public:
    virtual ~IStackTrace() = default;

    // One line a frame: "module: OFFSET" or "<unknown>:ADDRESS" (upper-case hexadecimal).
    virtual std::string ToString() const = 0;
};

}} // namespace Torvex::Core
