#pragma once

#include <cstddef>
#include <string>

namespace Torvex { namespace Vorn {

// The entropy with which the stored certificate password is protected: 14 ASCII characters,
// shared by the component that protects the password and the one that unprotects it. A setting,
// so that a site can use its own; without it the built-in default applies.
class VornTlsCertificatePasswordEntropy
{
public:
    static constexpr std::size_t Size = 14;
    static const char* const SettingKey;
    static const char* const DefaultValue;

    // The configured entropy or the default. A configured value that is not exactly 14 ASCII
    // characters throws ConfigurationErrorsException naming the setting.
    static std::string Get();
};

}} // namespace Torvex::Vorn
