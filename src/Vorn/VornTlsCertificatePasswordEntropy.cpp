/*
 * Supplies the password entropy from the configuration, or the built-in default when the setting
 * is absent.
 */
#include "Vorn/VornTlsCertificatePasswordEntropy.h"

#include "Framework/ConfigurationErrorsException.h"
#include "Framework/ConfigurationManager.h"

namespace Torvex { namespace Vorn {

const char* const VornTlsCertificatePasswordEntropy::SettingKey = "Torvex.Vorn.TlsCertificatePasswordEntropy";
// Returned without the check in Get, so it must itself keep to Size, 14 characters.
const char* const VornTlsCertificatePasswordEntropy::DefaultValue = "TorvexNUVCert2";

std::string VornTlsCertificatePasswordEntropy::Get()
{
    std::string value;
    if (!Framework::ConfigurationManager::Instance().TryGetValue(SettingKey, value))
    {
        return DefaultValue;
    }
    bool ascii = true;
    for (const char c : value)
    {
        // Where char is signed, byte 0xC3 is -61 and would pass as below 128 without the cast.
        ascii = ascii && static_cast<unsigned char>(c) < 128 && c != '\0';
    }
    // A value that was found never falls back to the default: 13 characters throw.
    if (value.size() != Size || !ascii)
    {
        throw Framework::ConfigurationErrorsException(TORVEX_THROW_LOCATION)
            << Core::TagErrorMessage("The setting \"" + std::string(SettingKey) +
                                        "\" must be exactly 14 ASCII characters")
            << Core::TagErrorPath(Framework::ConfigurationManager::DefaultFile());
    }
    return value;
}

}} // namespace Torvex::Vorn
