#include "Vorn/TlsCertificateManager.h"

#include "Utility/Base64.h"
#include "Utility/Logging/Logger.h"
#include "Utility/OutsideText.h"
#include "Utility/PreservedBytes.h"
#include "Utility/Security/CryptographicException.h"
#include "Utility/Security/DataProtection.h"
#include "Pkcs12/Pkcs12ReadingFailure.h"
#include "Pkcs12/X509CertificateAndPrivateKeyOpenSsl.h"
#include "Utility/StringConversion.h"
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
    Utility::Logger& logger = Utility::Logger::Instance();
    if (logger.IsEnabled(Utility::LogLevel::Info))
    {
        logger.Log(Utility::LogLevel::Info, Utility::FormatNamespace(LogNamespace), message);
    }
}

// Overwrites a string that held a password when the scope ends.
template <class Text>
class ScopedWipe
{
public:
    explicit ScopedWipe(Text& text) : text_(text) {}
    ~ScopedWipe()
    {
        if (!text_.empty())
        {
            OPENSSL_cleanse(&text_[0], text_.size() * sizeof(text_[0]));
        }
    }
    ScopedWipe(const ScopedWipe&) = delete;
    ScopedWipe& operator=(const ScopedWipe&) = delete;

private:
    Text& text_;
};

} // namespace

boost::shared_ptr<Pkcs12::IX509CertificateAndPrivateKey> TlsCertificateManager::GetTlsCertificate(
    IVornTlsCertificateRegistryValues* values, IVornTlsCertificateFileLoader* loader)
{
    const std::wstring expectedVersion = L"2";
    std::wstring certificateFile;
    std::wstring password;
    std::wstring toolVersion;
    values->ReadValues(certificateFile, password, toolVersion);

    Utility::Logger& logger = Utility::Logger::Instance();
    if (logger.IsEnabled(Utility::LogLevel::Info))
    {
        std::string message = "version: ";
        // A stored value, shown as outside text.
        message += Utility::OutsideText::ForLog(Utility::WideToUtf8(toolVersion));
        message += "length: ";
        message += std::to_string(toolVersion.size());
        message += "\n";
        logger.Log(Utility::LogLevel::Info, Utility::FormatNamespace(LogNamespace), message);
    }

    if (certificateFile.empty())
    {
        return boost::shared_ptr<Pkcs12::IX509CertificateAndPrivateKey>();
    }
    if (toolVersion != expectedVersion)
    {
        LogInfo("Plain text TLS certificate password found");
        throw PlainTextPasswordException(TORVEX_THROW_LOCATION)
            << Utility::TagErrorMessage("Unhandled plain text TLS certificate password found")
            << Utility::TagOperatorReason("password not in protected form (NUVToolVer is not \"2\")");
    }

    // The entropy is looked up only now, so that a configuration fault cannot affect a machine
    // without stored settings.
    const std::string entropy = VornTlsCertificatePasswordEntropy::Get();
    std::string plain;
    const ScopedWipe<std::string> wipePlain(plain);
    std::string cut;
    const ScopedWipe<std::string> wipeCut(cut);
    const ScopedWipe<std::wstring> wipePassword(password);
    try
    {
        const std::string narrow = Utility::WideToAscii(password);
        plain = DecryptString(narrow, reinterpret_cast<const unsigned char*>(entropy.data()), entropy.size());
        cut = plain.substr(0, plain.find('\0'));
        // The bytes as "quorvel /validate" reads a password line: UTF-8 as text, other bytes
        // (Latin-1, say) as they are, so that a password that opens the file there opens it here.
        password = Utility::PreservedBytes::ToWide(cut);
    }
    catch (boost::exception& error)
    {
        // Text outside ASCII or Base64: the stored value is damaged.
        if (boost::get_error_info<Utility::TagOperatorReason>(error) == nullptr)
        {
            error << Utility::TagOperatorReason("stored password damaged (not the text of a protected password)");
        }
        throw;
    }

    // The product resolves a relative path against a folder of its own that nobody else knows;
    // against the caller's current folder the answer would depend on where the tool was started.
    const boost::filesystem::path certificatePath =
        VornStorePlatform::PathFromUtf8(Utility::WideToUtf8(certificateFile));
    if (!certificatePath.is_absolute())
    {
        throw Utility::CryptographicException(TORVEX_THROW_LOCATION)
            << Utility::TagErrorCode(boost::system::error_code(EINVAL, boost::system::generic_category()))
            << Utility::TagOperatorReason("the stored certificate path is not absolute (NUVCertFile: " +
                                          Utility::WideToUtf8(certificateFile) + ")");
    }
    const bool storedPasswordEmpty = password.empty();
    const boost::shared_ptr<Utility::SimpleBuffer> buffer = loader->Load(certificatePath);
    try
    {
        return Pkcs12::X509CertificateAndPrivateKeyOpenSsl::MakeFromDer(
            Utility::ConstBufferDescriptor{buffer->Data(), buffer->Size()}, password);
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
            error << Utility::TagOperatorReason("no stored password (NUVCertPass is missing or empty), and the file "
                                                "does not open without one: " + (*reading)->reason);
        }
        throw;
    }
}

std::string TlsCertificateManager::DecryptString(std::string protectedText, const unsigned char* entropy,
                                                 std::uint64_t entropyLength)
{
    std::string result;
    if (protectedText.empty())
    {
        return result;
    }
    const Utility::SimpleBuffer bytes = Utility::Base64Decode(protectedText);

    const Utility::ConstBufferDescriptor entropyBlob{entropy, entropyLength};
    std::string reason;
    // The platform call takes a 32-bit byte count.
    const bool unprotected =
        bytes.Size() <= std::numeric_limits<std::uint32_t>::max() &&
        Utility::Security::DataProtection::Unprotect(Utility::ConstBufferDescriptor{bytes.Data(), bytes.Size()},
                                                     entropyLength != 0 ? &entropyBlob : nullptr,
                                                     Utility::Security::DataProtection::FlagLocalMachine, result,
                                                     reason);
    if (!unprotected)
    {
        LogInfo("Unable to decrypt data");
        throw Utility::CryptographicException(TORVEX_THROW_LOCATION)
            << Utility::TagErrorCode(
                   boost::system::error_code(boost::system::errc::invalid_argument, boost::system::generic_category()))
            << Utility::TagOperatorReason("stored password cannot be unprotected: " +
                                          (reason.empty() ? std::string("its blob is too large") : reason));
    }
    return result;
}

}} // namespace Torvex::Vorn
