#include "Vorn/VornTlsCertificateSettingsWriter.h"

#include "Utility/Base64.h"
#include "Utility/Security/CryptographicException.h"
#include "Utility/FormatException.h"
#include "Utility/Security/DataProtection.h"
#include "Utility/StringConversion.h"
#include "Vorn/VornTlsCertificatePasswordEntropy.h"
#include "Vorn/VornStorePlatform.h"
#include "Vorn/VornTlsCertificateRegistryValues.h"

#include <vector>

namespace Torvex { namespace Vorn {

void VornTlsCertificateSettingsWriter::Write(const boost::filesystem::path& certificateFile,
                                             const std::string& password)
{
    // The bytes are stored as given (UTF-8 or not), as the reader hands them to the container;
    // only a zero byte, where the reader ends the password, could not come back.
    if (password.find('\0') != std::string::npos)
    {
        throw Utility::FormatException(TORVEX_THROW_LOCATION)
            << Utility::TagErrorMessage("The certificate password must not hold a zero byte");
    }

    const std::string entropy = VornTlsCertificatePasswordEntropy::Get();
    const Utility::ConstBufferDescriptor entropyBlob{reinterpret_cast<const std::uint8_t*>(entropy.data()),
                                                     entropy.size()};
    std::vector<std::uint8_t> blob;
    std::string reason;
    if (!Utility::Security::DataProtection::Protect(
            Utility::ConstBufferDescriptor{reinterpret_cast<const std::uint8_t*>(password.data()), password.size()},
            &entropyBlob, Utility::Security::DataProtection::FlagLocalMachine, blob, reason))
    {
        throw Utility::CryptographicException(TORVEX_THROW_LOCATION)
            << Utility::TagErrorMessage("Unable to protect the password: " + reason);
    }
    const std::string protectedText = Utility::Base64Encode(Utility::ConstBufferDescriptor{blob.data(), blob.size()});

    VornStorePlatform::SetStringValues(
        Registry::Hive::LocalMachine, VornTlsCertificateRegistryValues::KeyPath,
        {{VornTlsCertificateRegistryValues::CertificateFileName, VornStorePlatform::StoredFileName(certificateFile)},
         {VornTlsCertificateRegistryValues::PasswordName, Utility::AsciiToWide(protectedText)},
         {VornTlsCertificateRegistryValues::ToolVersionName, L"2"}});
}

}} // namespace Torvex::Vorn
