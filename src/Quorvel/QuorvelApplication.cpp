#include "Quorvel/QuorvelApplication.h"

#include "Quorvel/CommandLineScrubber.h"
#include "Quorvel/ContainerAlgorithmReport.h"
#include "Utility/ConfigurationErrorsException.h"
#include "Utility/Logger.h"
#include "Utility/OpenSslCryptographicException.h"
#include "Utility/ReadFileToBuffer.h"
#include "Utility/Security/FipsMode.h"
#include "Utility/Security/X509CertificateFactoryOpenSsl.h"
#include "Utility/StringConversion.h"
#include "Vorn/TlsCertificateManager.h"
#include "Vorn/VornTlsCertificateFileLoader.h"
#include "Vorn/VornTlsCertificateRegistryValues.h"

#include <iostream>

namespace Torvex {

namespace {

using Utility::Logger;
using Utility::LogLevel;

const char* const ResultLines[] = {
    "Certificate validated successfully and is compliant\n",
    "Certificate is not FIPS 140-2 compliant\n",
    "Could not validate certificate, possibly invalid format or wrong passphrase\n",
};

void LogIfEnabled(LogLevel level, const std::string& message)
{
    Logger& logger = Logger::Instance();
    if (logger.IsEnabled(level))
    {
        logger.Log(level, message);
    }
}

void LogIfEnabled(LogLevel level, const std::exception& error, const std::string& message)
{
    Logger& logger = Logger::Instance();
    if (logger.IsEnabled(level))
    {
        logger.Log(level, error, message);
    }
}

// Keeps a copy of the stored certificate's bytes for the algorithm listing.
class RecordingFileLoader : public Vorn::VornTlsCertificateFileLoader
{
public:
    boost::shared_ptr<Utility::SimpleBuffer> DoLoad(boost::filesystem::path path) override
    {
        boost::shared_ptr<Utility::SimpleBuffer> buffer = VornTlsCertificateFileLoader::DoLoad(std::move(path));
        if (buffer)
        {
            bytes.assign(buffer->Data(), buffer->Data() + buffer->Size());
        }
        return buffer;
    }

    std::vector<std::uint8_t> bytes;
};

const wchar_t* const OptionNames[] = {L"validate-existing", L"validate", L"password-stdin", L"explain", L"help",
                                      L"-help"};

// An argument of two or more characters after "-" is an option. After "/" it is one only when it
// names an option: anything else is an absolute path.
bool IsOption(const std::wstring& argument)
{
    if (argument.size() < 2)
    {
        return false;
    }
    if (argument[0] == L'-')
    {
        return true;
    }
    if (argument[0] != L'/')
    {
        return false;
    }
    const std::wstring name = argument.substr(1);
    for (const wchar_t* option : OptionNames)
    {
        if (name == option)
        {
            return true;
        }
    }
    return false;
}

// The first line of standard input without its line end; false when the input has no line.
bool ReadPasswordLine(std::wstring& password)
{
    std::string line;
    if (!std::getline(std::cin, line) && line.empty())
    {
        return false;
    }
    if (!line.empty() && line.back() == '\r')
    {
        line.pop_back();
    }
    password = Utility::NarrowToWide(line);
    return true;
}

} // namespace

QuorvelApplication::QuorvelApplication() = default;

QuorvelApplication::~QuorvelApplication() = default;

std::string QuorvelApplication::GetName() const
{
    return "Quorvel";
}

Application::ParseArgumentsResult QuorvelApplication::ParseArguments(const std::vector<std::wstring>& arguments)
{
    Application::ParseArgumentsResult result;
    result.stop = true;
    result.exitCode = 1;

    for (const std::wstring& argument : arguments)
    {
        if (IsOption(argument))
        {
            const std::wstring name = argument.substr(1);
            if (name == L"validate-existing")
            {
                validateExisting_ = true;
            }
            else if (name == L"validate")
            {
                validate_ = true;
            }
            else if (name == L"password-stdin")
            {
                passwordFromStandardInput_ = true;
            }
            else if (name == L"explain")
            {
                explain_ = true;
            }
            else if (name == L"-help" || name == L"help")
            {
                help_ = true;
            }
            else
            {
                PrintUsage();
                return result;
            }
        }
        else if (certificatePath_.empty())
        {
            certificatePath_ = argument;
        }
        else if (certificatePassword_.empty())
        {
            certificatePassword_ = argument;
            CommandLineScrubber::Scrub(Utility::WideToNarrow(argument));
        }
        else
        {
            PrintUsage();
            return result;
        }
    }

    if (help_)
    {
        result.stop = false;
        return result;
    }

    if (validate_ && passwordFromStandardInput_)
    {
        // The password comes from standard input only; one on the command line as well is a mistake.
        if (certificatePath_.empty() || !certificatePassword_.empty() || !ReadPasswordLine(certificatePassword_))
        {
            PrintUsage();
            return result;
        }
    }
    else if (validate_ && (certificatePath_.empty() || certificatePassword_.empty()))
    {
        PrintUsage();
        return result;
    }

    result.stop = false;
    return result;
}

int QuorvelApplication::Run()
{
    if (help_)
    {
        std::cout << "Usage: " << "Quorvel" << " /validate-existing /validate [path] [pass]\n";
        return 0;
    }

    if (!Utility::Security::FipsMode::IsEnabled())
    {
        LogIfEnabled(LogLevel::Info, "Trying to enable FIPS mode");
        if (!Utility::Security::FipsMode::Enable())
        {
            LogIfEnabled(LogLevel::Fatal,
                         "Failed to enable FIPS. Error " + Utility::Security::FipsMode::TakeFirstErrorText());
            return 1;
        }
        LogIfEnabled(LogLevel::Info, "Enabled FIPS mode successfully");
    }

    if (validateExisting_)
    {
        return ValidateExisting();
    }
    if (validate_)
    {
        return Validate();
    }
    std::cerr << "Unknown option specified\n";
    PrintUsage();
    return 1;
}

void QuorvelApplication::PrintUsage() const
{
    std::cerr << "Usage: " << "Quorvel" << " /validate-existing /validate [path] [pass]\n";
}

int QuorvelApplication::ValidateExisting()
{
    int result = 0;
    RecordingFileLoader loader;
    try
    {
        std::cout << "Retrieving current certificate settings\n";
        Vorn::VornTlsCertificateRegistryValues values;
        std::cout << "Trying to load existing certificate...\n";
        Vorn::TlsCertificateManager::GetTlsCertificate(&values, &loader);
    }
    catch (const Utility::OpenSslCryptographicException& error)
    {
        LogIfEnabled(LogLevel::Error, error, "Failed to decode certificate");
        result = ClassifyOpenSslFailure(error);
    }
    catch (const Utility::ConfigurationErrorsException& error)
    {
        LogIfEnabled(LogLevel::Error, error, "Failed to decode certificate");
        result = 1;
    }
    catch (...)
    {
        LogIfEnabled(LogLevel::Error, "Unknown error while validating certificate");
        result = 2;
    }
    std::cout << ResultLines[result];
    if (explain_ && !loader.bytes.empty())
    {
        // The stored password stays inside the settings reader: parts encrypted with it stay closed.
        Explain(loader.bytes, nullptr);
    }
    return result;
}

int QuorvelApplication::Validate()
{
    int result = 0;
    std::vector<std::uint8_t> container;
    try
    {
        const std::string narrowPath = Utility::WideToNarrow(certificatePath_);
        std::cout << "Validating certificate " << narrowPath << "...\n";
        Utility::Security::X509CertificateFactoryOpenSsl factory;
        const boost::shared_ptr<Utility::SimpleBuffer> buffer = Utility::ReadFileToBuffer(narrowPath);
        std::cout << "Trying to decode certificate...\n";
        if (explain_)
        {
            container.assign(buffer->Data(), buffer->Data() + buffer->Size());
        }
        factory.MakeCertificateAndPrivateKeyFromDer(Utility::ConstBufferDescriptor{buffer->Data(), buffer->Size()},
                                                    certificatePassword_);
    }
    catch (const Utility::OpenSslCryptographicException& error)
    {
        LogIfEnabled(LogLevel::Error, error, "Failed to decode certificate");
        result = ClassifyOpenSslFailure(error);
    }
    catch (...)
    {
        LogIfEnabled(LogLevel::Error, "Unknown error while validating certificate");
        result = 2;
    }
    std::cout << ResultLines[result];
    if (explain_ && !container.empty())
    {
        Explain(container, &certificatePassword_);
    }
    return result;
}

void QuorvelApplication::Explain(const std::vector<std::uint8_t>& container, const std::wstring* password) const
{
    const std::string utf8Password = password != nullptr ? Utility::WideToUtf8(*password) : std::string();
    const auto entries =
        ContainerAlgorithmReport::Make(container.data(), container.size(), password != nullptr ? &utf8Password : nullptr);
    std::cout << ContainerAlgorithmReport::Format(entries);
}

int QuorvelApplication::ClassifyOpenSslFailure(const Utility::OpenSslCryptographicException& error)
{
    for (std::uint64_t i = 0; i < error.errorCodeCount && i < error.errorCodes.size(); ++i)
    {
        if (Utility::Security::FipsMode::IsRefusal(error.errorCodes[static_cast<std::size_t>(i)]))
        {
            return 1;
        }
    }
    return 2;
}

} // namespace Torvex
