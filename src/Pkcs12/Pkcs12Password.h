#pragma once

#include "Core/WipedString.h"

#include <boost/noncopyable.hpp>

#include <string>

namespace Torvex { namespace Pkcs12 {

// The forms in which a container's password is handed to OpenSSL, wiped when the object goes away.
class Pkcs12Password : private boost::noncopyable
{
public:
    explicit Pkcs12Password(const std::wstring& password);

    bool IsEmpty() const { return utf8.Empty(); }
    // The UTF-8 text, which OpenSSL turns into the standard BMPString; NULL for an empty password.
    const char* Standard() const;
    // For a password outside ASCII: UTF-8 text that OpenSSL turns into the BMPString that older
    // writers produced by widening each UTF-8 byte on its own; NULL for an ASCII password.
    const char* Legacy() const;

private:
    Core::WipedString utf8;
    Core::WipedString legacy;
};

}} // namespace Torvex::Pkcs12
