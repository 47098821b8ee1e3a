#pragma once

#include "Core/Singleton.h"

#include <boost/system/error_code.hpp>

#include <string>

namespace Torvex { namespace Archive {

// Boost's category base has a protected non-virtual destructor; deletion goes through Singleton's
// virtual one.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wnon-virtual-dtor"
// The results of zlib and minizip (Z_..., ZIP_...) as Boost.System codes, named "zlib".
class ErrorCategoryZlib
    : public boost::system::error_category
    , public Core::Singleton<ErrorCategoryZlib>
{
public:
    ErrorCategoryZlib() = default;
    ~ErrorCategoryZlib() override = default;

    const char* name() const noexcept override;

    using boost::system::error_category::message;
    std::string message(int value) const override;

    // -1 ("see errno") is the current errno in the generic category when errno is set.
    boost::system::error_condition default_error_condition(int value) const noexcept override;
};
#pragma GCC diagnostic pop

// A zlib or minizip result as an error code: -1 with errno set becomes errno in the generic
// category, anything else stays in ErrorCategoryZlib. Callers clear errno before the call.
boost::system::error_code MakeZipErrorCode(int result);

}} // namespace Torvex::Archive
