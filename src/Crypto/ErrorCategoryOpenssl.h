#pragma once

#include "Core/Singleton.h"

#include <boost/system/error_code.hpp>

#include <string>

namespace Torvex { namespace Crypto {

// Boost's category base has a non-virtual destructor; the singleton deletes the object through its
// own type, so that is safe.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wnon-virtual-dtor"
// The error category "openssl": values are OpenSSL packed error codes (as signed 32-bit values).
class ErrorCategoryOpenssl
    : public boost::system::error_category,
      public Core::Singleton<ErrorCategoryOpenssl, Core::CreationPolicyNew<ErrorCategoryOpenssl>,
                       Core::LifetimePolicyAtExit<ErrorCategoryOpenssl>>
{
public:
    ErrorCategoryOpenssl();
    ~ErrorCategoryOpenssl() override;

    const char* name() const noexcept override;
    // OpenSSL's rendering "error:XXXXXXXX:library:function:reason", at most 255 characters.
    std::string message(int ev) const override;
    // Every code means "invalid argument" in the generic category.
    boost::system::error_condition default_error_condition(int ev) const noexcept override;
};
#pragma GCC diagnostic pop

}} // namespace Torvex::Crypto
