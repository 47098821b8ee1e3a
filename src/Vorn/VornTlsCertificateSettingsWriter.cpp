/*
 * Encrypts a certificate password for the local machine, encodes it as Base64 and stores it with
 * the certificate's file name and a format version in one call to the store. The zero byte check
 * and the encryption come before that call, so a password that fails either leaves the stored
 * settings as they were.
 */
#include "Vorn/VornTlsCertificateSettingsWriter.h"

#include "Core/Base64.h"
#include "Crypto/CryptographicException.h"
#include "Core/FormatException.h"
#include "Crypto/DataProtection.h"
#include "Core/StringConversion.h"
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
        throw Core::FormatException(TORVEX_THROW_LOCATION)
            << Core::TagErrorMessage("The certificate password must not hold a zero byte");
    }

    // Unprotecting needs the same entropy again, so a change in what Get returns makes passwords
    // that are already stored unreadable.
    const std::string entropy = VornTlsCertificatePasswordEntropy::Get();
    // The descriptor points into entropy, which must stay alive and unchanged until Protect
    // returns.
    const Core::ConstBufferDescriptor entropyBlob{reinterpret_cast<const std::uint8_t*>(entropy.data()),
                                                     entropy.size()};
    std::vector<std::uint8_t> blob;
    std::string reason;
    if (!Crypto::DataProtection::Protect(
            Core::ConstBufferDescriptor{reinterpret_cast<const std::uint8_t*>(password.data()), password.size()},
            &entropyBlob, Crypto::DataProtection::FlagLocalMachine, blob, reason))
    {
        throw Crypto::CryptographicException(TORVEX_THROW_LOCATION)
            << Core::TagErrorMessage("Unable to protect the password: " + reason);
    }
    // The store takes strings, so the binary blob becomes Base64, whose characters are all ASCII;
    // that is why AsciiToWide is enough below.
    const std::string protectedText = Core::Base64Encode(Core::ConstBufferDescriptor{blob.data(), blob.size()});

    VornStorePlatform::SetStringValues(
        Registry::Hive::LocalMachine, VornTlsCertificateRegistryValues::KeyPath,
        {{VornTlsCertificateRegistryValues::CertificateFileName, VornStorePlatform::StoredFileName(certificateFile)},
         {VornTlsCertificateRegistryValues::PasswordName, Core::AsciiToWide(protectedText)},
         {VornTlsCertificateRegistryValues::ToolVersionName, L"2"}});
}

}} // namespace Torvex::Vorn
