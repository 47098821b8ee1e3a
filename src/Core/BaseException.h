#pragma once

#include "Core/ThrowLocation.h"

#include <boost/exception/exception.hpp>
#include <boost/exception/info.hpp>
#include <boost/system/error_code.hpp>

#include <exception>
#include <string>

namespace Torvex { namespace Core {

struct TagErrorCodeTag;
using TagErrorCode = boost::error_info<TagErrorCodeTag, boost::system::error_code>;

// The category's message, " (", the category name, ":", the value, ")".
std::string to_string(const TagErrorCode& info);

// Root of every exception of the system. what() is the full multi-line description: the throw
// location, the dynamic type and every attached info in a fixed order. It is built on the first
// call and cached; infos attached later do not appear.
class BaseException : public virtual std::exception, public virtual boost::exception
{
public:
    BaseException() = default;
    explicit BaseException(const ThrowLocation& location);
    BaseException(const BaseException&) = default;
    BaseException& operator=(const BaseException&) = default;
    ~BaseException() noexcept override = default;

    const char* what() const noexcept override;

protected:
    void SetLocation(const ThrowLocation& location);
    // The infos that an exception of a library above this one attaches, rendered in their place:
    // after the stack trace, before the nested exception.
    virtual std::string DescribeOwnInfos() const { return std::string(); }

private:
    std::string BuildDescription() const;

    mutable std::string description_;
};

}} // namespace Torvex::Core
