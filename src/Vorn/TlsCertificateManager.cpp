#include "Vorn/TlsCertificateManager.h"

#include "Core/Base64.h"
#include "Logging/Logger.h"
#include "Core/OutsideText.h"
#include "Core/PreservedBytes.h"
#include "Crypto/CryptographicException.h"
#include "Crypto/DataProtection.h"
#include "Pkcs12/Pkcs12ReadingFailure.h"
#include "Pkcs12/X509CertificateAndPrivateKeyOpenSsl.h"
#include "Core/StringConversion.h"
#include "Vorn/IVornTlsCertificateFileLoader.h"
#include "Vorn/IVornTlsCertificateRegistryValues.h"
#include "Vorn/PlainTextPasswordException.h"
#include "Vorn/VornStorePlatform.h"
#include "Vorn/VornTlsCertificatePasswordEntropy.h"

#include <boost/exception/get_error_info.hpp>
#include <boost/system/error_code.hpp>

#include <openssl/crypto.h>

#include <cerrno>
#include <limits>

namespace Torvex { namespace Vorn {

namespace {

const char* const LogNamespace = "TlsCertificateManager";

void LogInfo(const std::string& message)
{
    Logging::Logger& logger = Logging::Logger::Instance();
    if (logger.IsEnabled(Logging::LogLevel::Info))
    {
        logger.Log(Logging::LogLevel::Info, Logging::FormatNamespace(LogNamespace), message);
    }
}

} // namespace

boost::shared_ptr<Pkcs12::IX509CertificateAndPrivateKey> TlsCertificateManager::GetTlsCertificate(
    IVornTlsCertificateRegistryValues* values, IVornTlsCertificateFileLoader* loader)
{
    const std::wstring expectedVersion = L"2";
    std::wstring certificateFile;
    // The password as stored: protected, not the password itself.
    std::wstring protectedPassword;
    std::wstring toolVersion;
    values->ReadValues(certificateFile, protectedPassword, toolVersion);

    Logging::Logger& logger = Logging::Logger::Instance();
    if (logger.IsEnabled(Logging::LogLevel::Info))
    {
        std::string message = "version: ";
        // A stored value, shown as outside text.
        message += Core::OutsideText::ForLog(Core::WideToUtf8(toolVersion));
        message += "length: ";
        message += std::to_string(toolVersion.size());
        message += "\n";
        logger.Log(Logging::LogLevel::Info, Logging::FormatNamespace(LogNamespace), message);
    }

    if (certificateFile.empty())
    {
        return boost::shared_ptr<Pkcs12::IX509CertificateAndPrivateKey>();
    }
    if (toolVersion != expectedVersion)
    {
        LogInfo("Plain text TLS certificate password found");
        throw PlainTextPasswordException(TORVEX_THROW_LOCATION)
            << Core::TagErrorMessage("Unhandled plain text TLS certificate password found")
            << Core::TagOperatorReason("password not in protected form (NUVToolVer is not \"2\")");
    }

    // The entropy is looked up only now, so that a configuration fault cannot affect a machine
    // without stored settings.
    const std::string entropy = VornTlsCertificatePasswordEntropy::Get();
    Core::WipedWString password;
    try
    {
        const std::string narrow = Core::WideToAscii(protectedPassword);
        const Core::WipedString plain =
            DecryptString(narrow, reinterpret_cast<const unsigned char*>(entropy.data()), entropy.size());
        const Core::WipedString cut(plain.Get().substr(0, plain.Get().find('\0')));
        // The bytes as "quorvel /validate" reads a password line: UTF-8 as text, other bytes
        // (Latin-1, say) as they are, so that a password that opens the file there opens it here.
        password = Core::PreservedBytes::ToWide(cut.Get());
    }
    catch (boost::exception& error)
    {
        // Text outside ASCII or Base64: the stored value is damaged.
        if (boost::get_error_info<Core::TagOperatorReason>(error) == nullptr)
        {
            error << Core::TagOperatorReason("stored password damaged (not the text of a protected password)");
        }
        throw;
    }

    // The product resolves a relative path against a folder of its own that nobody else knows;
    // against the caller's current folder the answer would depend on where the tool was started.
    const boost::filesystem::path certificatePath =
        VornStorePlatform::PathFromUtf8(Core::WideToUtf8(certificateFile));
    if (!certificatePath.is_absolute())
    {
        throw Crypto::CryptographicException(TORVEX_THROW_LOCATION)
            << Core::TagErrorCode(boost::system::error_code(EINVAL, boost::system::generic_category()))
            << Core::TagOperatorReason("the stored certificate path is not absolute (NUVCertFile: " +
                                          Core::WideToUtf8(certificateFile) + ")");
    }
    const bool storedPasswordEmpty = password.Empty();
    const boost::shared_ptr<Core::SimpleBuffer> buffer = loader->Load(certificatePath);
    try
    {
        return Pkcs12::X509CertificateAndPrivateKeyOpenSsl::MakeFromDer(
            Core::ConstBufferDescriptor{buffer->Data(), buffer->Size()}, password.Get());
    }
    catch (boost::exception& error)
    {
        // A file with the empty password opens with an empty stored one; any other file does not,
        // and then the stored value is what is missing, not the file's fault.
        const boost::shared_ptr<const Pkcs12::Pkcs12Reading>* reading =
            boost::get_error_info<Pkcs12::TagPkcs12Reading>(error);
        if (storedPasswordEmpty && reading != nullptr &&
            (*reading)->outcome == Pkcs12::Pkcs12Reading::Outcome::NotValidated)
        {
            error << Core::TagOperatorReason("no stored password (NUVCertPass is missing or empty), and the file "
                                                "does not open without one: " + (*reading)->reason);
        }
        throw;
    }
}

Core::WipedString TlsCertificateManager::DecryptString(std::string protectedText, const unsigned char* entropy,
                                                       std::uint64_t entropyLength)
{
    Core::WipedString result;
    if (protectedText.empty())
    {
        return result;
    }
    const Core::SimpleBuffer bytes = Core::Base64Decode(protectedText);

    const Core::ConstBufferDescriptor entropyBlob{entropy, entropyLength};
    std::string reason;
    // The platform call takes a 32-bit byte count.
    const bool unprotected =
        bytes.Size() <= std::numeric_limits<std::uint32_t>::max() &&
        Crypto::DataProtection::Unprotect(Core::ConstBufferDescriptor{bytes.Data(), bytes.Size()},
                                                     entropyLength != 0 ? &entropyBlob : nullptr,
                                                     Crypto::DataProtection::FlagLocalMachine, result,
                                                     reason);
    if (!unprotected)
    {
        LogInfo("Unable to decrypt data");
        throw Crypto::CryptographicException(TORVEX_THROW_LOCATION)
            << Core::TagErrorCode(
                   boost::system::error_code(boost::system::errc::invalid_argument, boost::system::generic_category()))
            << Core::TagOperatorReason("stored password cannot be unprotected: " +
                                          (reason.empty() ? std::string("its blob is too large") : reason));
    }
    return result;
}

}} // namespace Torvex::Vorn
