#pragma once

#include "Utility/Framework/ConfigurationErrorsException.h"
#include "Utility/Singleton.h"

#include <boost/filesystem/path.hpp>
#include <boost/lexical_cast.hpp>

#include <exception>
#include <memory>
#include <string>

namespace Torvex { namespace Utility {

// The process's named settings: narrow keys (compared byte by byte, case-sensitive) to wide
// values, read through look-ups that fall back to the caller's default.
//
// The process-wide instance is filled from the file named by the TORVEX_CONFIG environment
// variable, else BuiltInFile() (/etc/torvex/torvex.conf on Linux, Torvex\torvex.conf in the common
// application-data folder on Windows, C:\ProgramData): one Key=Value a line in UTF-8, "#" comment lines and
// blank lines. Blanks around keys and values are dropped; a later line overrides an earlier one
// with the same key. A missing file is an empty store.
class ConfigurationManager
    : public Singleton<ConfigurationManager, CreationPolicyNew<ConfigurationManager>, LifetimePolicyAtExit<ConfigurationManager>>
{
public:
    // Loads DefaultFile(); throws ConfigurationErrorsException as LoadFile does.
    ConfigurationManager();
    // Loads the given file instead of the default one.
    explicit ConfigurationManager(const boost::filesystem::path& file);
    ~ConfigurationManager() override;

    // The environment variable that names another file.
    static const char* const EnvironmentVariable;

    // The file the process-wide instance is filled from.
    static boost::filesystem::path DefaultFile();
    // The platform's file, read when the environment names none.
    static boost::filesystem::path BuiltInFile();

    // When present, converts the value to UTF-8 into `value` and returns true; otherwise leaves
    // `value` untouched and returns false.
    bool TryGetValue(const std::string& key, std::string& value) const;
    bool TryGetValue(const std::string& key, std::wstring& value) const;

    // The value converted with boost::lexical_cast, or `defaultValue` when the key is absent.
    // A value that does not convert throws ConfigurationErrorsException with the conversion
    // failure as its nested exception.
    template <class T>
    T InternalGet(const std::string& key, const T& defaultValue) const;

    // Replaces the whole store with the file's settings. A missing file empties the store. A
    // file that cannot be read or holds a malformed line throws ConfigurationErrorsException
    // naming the file (and the line), and leaves the store as it was.
    void LoadFile(const boost::filesystem::path& file);
    void SetValue(const std::string& key, const std::wstring& value);
    void Clear();

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

template <class T>
T ConfigurationManager::InternalGet(const std::string& key, const T& defaultValue) const
{
    std::wstring text;
    if (!TryGetValue(key, text))
    {
        return defaultValue;
    }
    try
    {
        return boost::lexical_cast<T>(text);
    }
    catch (const boost::bad_lexical_cast&)
    {
        throw ConfigurationErrorsException(TORVEX_THROW_LOCATION, std::current_exception())
            << TagErrorMessage("Invalid value of the setting \"" + key + "\"");
    }
}

}} // namespace Torvex::Utility
