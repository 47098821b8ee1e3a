/*
 * Helpers for tests around a password-protected certificate file: a settings source with fixed
 * answers, a file loader that counts, a machine key file that can protect a password, and a scoped
 * configuration value. The text from MachineKey::Protect has the wide form that FixedValues takes
 * as its password. Outcome reduces the result of a call, or its exception, to a string that a test
 * can compare.
 */
#pragma once

#include "Registry/LogCapture.h"
#include "Support/TestFolder.h"
#include "Core/Base64.h"
#include "Core/FilesystemException.h"
#include "Core/FormatException.h"
#include "Framework/ConfigurationErrorsException.h"
#include "Framework/ConfigurationManager.h"
#include "Crypto/CryptographicException.h"
#include "Crypto/DataProtection.h"
#include "Crypto/DataProtectionPosix.h"
#include "Crypto/OpenSslCryptographicException.h"
#include "Core/StringConversionException.h"
#include "Vorn/IVornTlsCertificateRegistryValues.h"
#include "Vorn/VornTlsCertificateFileLoader.h"

#include <boost/exception/get_error_info.hpp>

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <functional>
#include <string>
#include <vector>

namespace VornTest {

// Settings given by the test.
class FixedValues : public Torvex::Vorn::IVornTlsCertificateRegistryValues
{
public:
    FixedValues(std::wstring file, std::wstring password, std::wstring version)
        : file_(std::move(file)), password_(std::move(password)), version_(std::move(version))
    {
    }

    // Overwrites the three outputs on each call, even with empty text, whereas the registry-backed
    // reader leaves an output alone when its value is absent.
    void ReadValues(std::wstring& certificateFile, std::wstring& password, std::wstring& toolVersion) override
    {
        certificateFile = file_;
        password = password_;
        toolVersion = version_;
    }

private:
    std::wstring file_;
    std::wstring password_;
    std::wstring version_;
};

// The real loader, counting the files it reads.
class CountingLoader : public Torvex::Vorn::VornTlsCertificateFileLoader
{
public:
    int loads = 0;

protected:
    // Counted before the base class reads, so a load that throws is included.
    boost::shared_ptr<Torvex::Core::SimpleBuffer> DoLoad(boost::filesystem::path path) override
    {
        ++loads;
        return VornTlsCertificateFileLoader::DoLoad(path);
    }
};

// What a call ended with: "null", "opened", or the kind of exception
// ("cryptographic 22" with the generic code of a cryptographic failure).
inline std::string Outcome(const std::function<bool()>& call)
{
    // Handlers are tried from top to bottom, so a type must stand above its own base classes;
    // std::exception comes last because it would take whatever derives from it. An exception that
    // matches none of them passes on to the caller.
    try
    {
        return call() ? "opened" : "null";
    }
    catch (const Torvex::Framework::ConfigurationErrorsException&)
    {
        return "configuration";
    }
    catch (const Torvex::Core::StringConversionException&)
    {
        return "string conversion";
    }
    catch (const Torvex::Core::FormatException&)
    {
        return "format";
    }
    catch (const Torvex::Crypto::OpenSslCryptographicException&)
    {
        return "openssl";
    }
    catch (const Torvex::Crypto::CryptographicException& error)
    {
        // get_error_info gives a null pointer when no code was attached. Code 22 in the generic
        // category becomes "cryptographic generic:22".
        const auto* code = boost::get_error_info<Torvex::Core::TagErrorCode>(error);
        return "cryptographic " + (code != nullptr ? std::string(code->category().name()) + ":" + std::to_string(code->value())
                                                   : std::string("without code"));
    }
    catch (const Torvex::Core::FilesystemException&)
    {
        return "filesystem";
    }
    catch (const std::exception& error)
    {
        return std::string("other: ") + error.what();
    }
}

// A machine key file of the test, named by TORVEX_MACHINE_KEY for the test's duration.
class MachineKey
{
public:
    // The default fill writes 32 letters k to machine-k.key; another letter gives a second file
    // with a different key in the same folder. No environment variable is set here, so a test
    // names the file through File().
    explicit MachineKey(const Torvex::Test::TestFolder& folder, char fill = 'k')
        : file_(folder.WriteFile(std::string("machine-") + fill + ".key", std::string(32, fill)))
    {
        ::chmod(file_.c_str(), 0600);
    }

    const boost::filesystem::path& File() const { return file_; }

    // Base64 text of the protected bytes, as "NUVCertPass" holds it.
    std::wstring Protect(const std::string& plain, const std::string& entropy) const
    {
        const Torvex::Core::ConstBufferDescriptor entropyView{reinterpret_cast<const std::uint8_t*>(entropy.data()),
                                                                 entropy.size()};
        std::vector<std::uint8_t> blob;
        std::string reason;
        // The key file is passed in directly, so this does not depend on how the test configures
        // the code it calls. A failure is recorded with its reason and does not stop the encoding
        // below.
        EXPECT_TRUE(Torvex::Crypto::DataProtectionPosix(file_).Protect(
            {reinterpret_cast<const std::uint8_t*>(plain.data()), plain.size()}, &entropyView,
            Torvex::Crypto::DataProtection::FlagLocalMachine, blob, reason))
            << reason;
        const std::string text = Torvex::Core::Base64Encode({blob.data(), blob.size()});
        // Base64 is plain ASCII, so widening character by character keeps the text.
        return std::wstring(text.begin(), text.end());
    }

private:
    boost::filesystem::path file_;
};

// Sets a configuration value for the scope.
class ScopedSetting
{
public:
    ScopedSetting(const std::string& key, const std::wstring& value)
    {
        Torvex::Framework::ConfigurationManager::Instance().SetValue(key, value);
    }
    ~ScopedSetting() { Torvex::Framework::ConfigurationManager::Instance().Clear(); }
    // A copy would call Clear() from its own destructor while the original is still in scope.
    ScopedSetting(const ScopedSetting&) = delete;
    ScopedSetting& operator=(const ScopedSetting&) = delete;
};

} // namespace VornTest
