#pragma once

#include "Framework/ConfigurationErrorsException.h"
#include "Core/Singleton.h"

#include <boost/filesystem/path.hpp>
#include <boost/lexical_cast.hpp>

#include <exception>
#include <limits>
#include <memory>
#include <string>
#include <type_traits>
#include <typeinfo>

namespace Torvex { namespace Framework {

// The process's named settings: narrow keys (compared byte by byte, case-sensitive) to wide
// values, read through look-ups that fall back to the caller's default.
//
// The process-wide instance is filled from the file named by the TORVEX_CONFIG environment
// variable, else BuiltInFile() (/etc/torvex/torvex.conf on Linux, Torvex\torvex.conf in the common
// application-data folder on Windows, C:\ProgramData): one Key=Value a line in UTF-8, "#" comment lines and
// blank lines. Blanks around keys and values are dropped; a later line overrides an earlier one
// with the same key. A missing file is an empty store. So is a file that someone other than root
// and the running user could have written (on Linux: its owner, its mode, the folders on its
// way): its settings could lift the limits that guard this machine, so the built-in values stay
// and IgnoredFileReason says why.
class ConfigurationManager
    : public Core::Singleton<ConfigurationManager, Core::CreationPolicyNew<ConfigurationManager>, Core::LifetimePolicyAtExit<ConfigurationManager>>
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
    // failure as its nested exception. For an unsigned type a minus sign does not convert:
    // lexical_cast would wrap "-1" to the largest value, which lifts any limit it sets.
    template <class T>
    T InternalGet(const std::string& key, const T& defaultValue) const;

    // Replaces the whole store with the file's settings. A missing or untrusted file empties the
    // store. A file that cannot be read or holds a malformed line throws
    // ConfigurationErrorsException naming the file (and the line), and leaves the store as it was.
    void LoadFile(const boost::filesystem::path& file);
    // Why the last file loaded was ignored as untrusted, in one line that names it; empty when
    // it was read or missing. The program reports it once its log exists.
    std::string IgnoredFileReason() const;
    void SetValue(const std::string& key, const std::wstring& value);
    void Clear();

private:
    // False, with a reason, when `file` exists and others than root and the running user could
    // have written it or could replace it.
    static bool IsFileTrusted(const boost::filesystem::path& file, std::string& reason);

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
        if (std::is_unsigned<T>::value && text.find(L'-') != std::wstring::npos)
        {
            throw boost::bad_lexical_cast(typeid(std::wstring), typeid(T));
        }
        return boost::lexical_cast<T>(text);
    }
    catch (const boost::bad_lexical_cast&)
    {
        std::string expected;
        if constexpr (std::is_integral<T>::value && !std::is_same<T, bool>::value)
        {
            expected = ": not a whole number from " + std::to_string(std::numeric_limits<T>::min()) + " to " +
                       std::to_string(std::numeric_limits<T>::max());
        }
        throw ConfigurationErrorsException(TORVEX_THROW_LOCATION, std::current_exception())
            << Core::TagErrorMessage("Invalid value of the setting \"" + key + "\"" + expected);
    }
}

}} // namespace Torvex::Framework
