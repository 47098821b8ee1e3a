#include "Vorn/VornTlsCertificatePasswordEntropy.h"

#include "Utility/Framework/ConfigurationErrorsException.h"
#include "Utility/Framework/ConfigurationManager.h"

namespace Torvex { namespace Vorn {

const char* const VornTlsCertificatePasswordEntropy::SettingKey = "Torvex.Vorn.TlsCertificatePasswordEntropy";
const char* const VornTlsCertificatePasswordEntropy::DefaultValue = "TorvexNUVCert2";

std::string VornTlsCertificatePasswordEntropy::Get()
{
    std::string value;
    if (!Utility::ConfigurationManager::Instance().TryGetValue(SettingKey, value))
    {
        return DefaultValue;
    }
    bool ascii = true;
    for (const char c : value)
    {
        ascii = ascii && static_cast<unsigned char>(c) < 128 && c != '\0';
    }
    if (value.size() != Size || !ascii)
    {
        throw Utility::ConfigurationErrorsException(TORVEX_THROW_LOCATION)
            << Utility::TagErrorMessage("The setting \"" + std::string(SettingKey) +
                                        "\" must be exactly 14 ASCII characters")
            << Utility::TagErrorPath(Utility::ConfigurationManager::DefaultFile());
    }
    return value;
}

}} // namespace Torvex::Vorn
