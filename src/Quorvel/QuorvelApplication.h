#pragma once

#include "Application/IApplication.h"

#include <cstdint>
#include <string>
#include <vector>

namespace Torvex {

namespace Utility { struct OpenSslCryptographicException; }
class FailureReason;

// The tool: switches FIPS mode on, then opens the PKCS#12 file named on the command line
// (/validate path pass) or the certificate the product stored on the machine
// (/validate-existing) and answers 0 compliant, 1 not compliant, 2 not validated.
class QuorvelApplication : public Application::IApplication
{
public:
    QuorvelApplication();
    ~QuorvelApplication() override;

    std::string GetName() const override;
    Application::ParseArgumentsResult ParseArguments(const std::vector<std::wstring>& arguments) override;
    int Run() override;

    // 1 when FIPS mode refused an algorithm among the error's codes, else 2.
    static int ClassifyOpenSslFailure(const Utility::OpenSslCryptographicException& error);

private:
    void PrintUsage() const;
    // The reason on standard error, then the usage line.
    void UsageError(const std::string& reason) const;
    int ValidateExisting();
    int Validate();
    // A progress line on standard output; none with -json.
    void Progress(const std::string& line) const;
    // The result line, or the JSON object, with the algorithm list for -explain (parts encrypted
    // with the password are opened only when `password` is given), and the reason line.
    void Answer(const std::string& file, int result, const FailureReason& reason,
                const std::vector<std::uint8_t>& container, const std::wstring* password) const;

    std::wstring certificatePath_;
    std::wstring certificatePassword_;
    bool validateExisting_ = false;
    bool validate_ = false;
    bool passwordFromStandardInput_ = false;
    bool explain_ = false;
    bool json_ = false;
    // Answer for OpenSSL's FIPS 140-3 provider instead of the FIPS 140-2 module.
    bool fips1403_ = false;
    bool help_ = false;
};

} // namespace Torvex
