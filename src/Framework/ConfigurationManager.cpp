/*
 * Keeps named settings in a map that is filled from a Key=Value file and can be changed
 * afterwards. Loading first asks whether the file is trusted, then reads and parses it into a
 * local map, and only then swaps that map into the shared state. One lock guards the map and the
 * reason for ignoring a file, and the file work is done outside it. A failure in reading or
 * parsing therefore throws before the store is touched.
 */
#include "Framework/ConfigurationManager.h"

#include "Threading/Mutex.h"
#include "Threading/ScopedLock.h"
#include "Core/FilesystemException.h"
#include "Core/ReadFileToBuffer.h"
#include "Core/StringConversion.h"

#include <boost/algorithm/string/trim.hpp>
#include <boost/exception/get_error_info.hpp>
#include <boost/system/error_code.hpp>

#include <cerrno>
#include <cstdlib>
#include <map>

namespace Torvex { namespace Framework {

namespace {

using ValueMap = std::map<std::string, std::wstring>;

// In bytes; the same constant bounds the read and appears in the error message, as 1048576.
constexpr std::size_t MaxFileSize = 1024 * 1024;

// Reads the whole file, opened as every outside file is (never waiting, a regular file only);
// false when it does not exist. Read failures become ConfigurationErrorsException with the
// same code, message and path.
bool ReadWholeFile(const boost::filesystem::path& file, std::string& contents)
{
    boost::shared_ptr<Core::SimpleBuffer> bytes;
    try
    {
        bytes = Core::ReadFileToBuffer(file, MaxFileSize);
    }
    catch (const Core::FilesystemException& error)
    {
        const boost::system::error_code* code = boost::get_error_info<Core::TagErrorCode>(error);
        // Only this code means a missing file. Other failures, such as denied access, are thrown,
        // so that an unreadable file is not taken for an empty one.
        if (code != nullptr && *code == boost::system::errc::no_such_file_or_directory)
        {
            return false;
        }
        ConfigurationErrorsException rethrown(TORVEX_THROW_LOCATION);
        rethrown << Core::TagErrorPath(file);
        if (code != nullptr && code->value() == EFBIG)
        {
            // /dev/zero, say: a few settings never take this much.
            rethrown << Core::TagErrorMessage("The configuration file is larger than " + std::to_string(MaxFileSize) +
                                        " bytes");
            throw rethrown;
        }
        // Either tag may be absent from the caught exception, in which case the look-up gives
        // null; what is there is passed on.
        if (code != nullptr)
        {
            rethrown << Core::TagErrorCode(*code);
        }
        if (const std::string* message = boost::get_error_info<Core::TagErrorMessage>(error))
        {
            rethrown << Core::TagErrorMessage("The configuration file is " + *message);
        }
        throw rethrown;
    }
    // Copied by length rather than up to a terminator, so a NUL byte survives to be rejected by
    // the parser.
    contents.assign(reinterpret_cast<const char*>(bytes->Data()), bytes->Size());
    return true;
}

// The location comes from the caller, so the exception points at the check that failed and not at
// this helper. It does not return, and the parser relies on that: after the check for "=", the
// position found is valid.
[[noreturn]] void ThrowMalformedLine(const boost::filesystem::path& file, std::size_t lineNumber,
                                     const char* reason, const Core::ThrowLocation& location)
{
    // The line's text is left out on purpose: it may hold a secret.
    throw ConfigurationErrorsException(location)
        << Core::TagErrorMessage("Malformed configuration line " + std::to_string(lineNumber) + ": " + reason)
        << Core::TagErrorPath(file);
}

bool IsValidUtf8(const std::string& text)
{
    // The codec replaces invalid sequences, so a round trip changes exactly the invalid texts.
    return Core::WideToUtf8(Core::Utf8ToWide(text)) == text;
}

// Blank and comment lines count towards the line number, so it matches what an editor shows. The
// line " Key = a=b " followed by CR LF gives the key "Key" and the value "a=b": trimming drops the
// CR, and the first "=" is the one that divides.
ValueMap ParseConfiguration(const boost::filesystem::path& file, const std::string& contents)
{
    ValueMap values;
    std::size_t lineNumber = 0;
    std::string::size_type start = 0;
    // A UTF-8 byte order mark at the start is not part of the first key.
    if (contents.compare(0, 3, "\xEF\xBB\xBF") == 0)
    {
        start = 3;
    }
    while (start < contents.size())
    {
        ++lineNumber;
        std::string::size_type end = contents.find('\n', start);
        // A last line without a newline runs to the end of the text; `start` then becomes size +
        // 1, which ends the loop.
        if (end == std::string::npos)
        {
            end = contents.size();
        }
        std::string line = contents.substr(start, end - start);
        start = end + 1;

        boost::algorithm::trim(line);
        // Tested after trimming, so an indented "#" also starts a comment, while one after the "="
        // belongs to the value. Comments are skipped before the UTF-8 check and may hold other
        // bytes.
        if (line.empty() || line[0] == '#')
        {
            continue;
        }
        if (!IsValidUtf8(line))
        {
            ThrowMalformedLine(file, lineNumber, "not UTF-8 text", TORVEX_THROW_LOCATION);
        }
        const std::string::size_type equals = line.find('=');
        if (equals == std::string::npos)
        {
            ThrowMalformedLine(file, lineNumber, "expected Key=Value", TORVEX_THROW_LOCATION);
        }
        if (line.find('\0') != std::string::npos)
        {
            ThrowMalformedLine(file, lineNumber, "contains a NUL character", TORVEX_THROW_LOCATION);
        }
        std::string key = boost::algorithm::trim_copy(line.substr(0, equals));
        std::string value = boost::algorithm::trim_copy(line.substr(equals + 1));
        if (key.empty())
        {
            ThrowMalformedLine(file, lineNumber, "the key is empty", TORVEX_THROW_LOCATION);
        }
        // "Key=" stores an empty value, which a look-up reports as present, unlike a key that is
        // not in the file.
        values[key] = Core::Utf8ToWide(value);
    }
    return values;
}

} // namespace

struct ConfigurationManager::Impl
{
    // Guards both fields below; mutable so that the const look-ups can take it.
    mutable Threading::Mutex lock;
    ValueMap values;
    std::string ignoredFileReason;
};

const char* const ConfigurationManager::EnvironmentVariable = "TORVEX_CONFIG";

ConfigurationManager::ConfigurationManager() : ConfigurationManager(DefaultFile())
{
}

ConfigurationManager::ConfigurationManager(const boost::filesystem::path& file) : impl_(std::make_unique<Impl>())
{
    // Needs impl_ to exist already. An exception from here leaves the constructor, so a malformed
    // file yields no object.
    LoadFile(file);
}

ConfigurationManager::~ConfigurationManager() = default;

boost::filesystem::path ConfigurationManager::DefaultFile()
{
    const char* configured = std::getenv(EnvironmentVariable);
    // A variable set to an empty text counts as unset.
    if (configured != nullptr && *configured != '\0')
    {
        return boost::filesystem::path(configured);
    }
    return BuiltInFile();
}

bool ConfigurationManager::TryGetValue(const std::string& key, std::string& value) const
{
    // Held until the value is copied out, since a concurrent LoadFile or Clear would invalidate
    // the iterator.
    Threading::ScopedLock guard(impl_->lock);
    const auto found = impl_->values.find(key);
    if (found == impl_->values.end())
    {
        return false;
    }
    value = Core::WideToUtf8(found->second);
    return true;
}

bool ConfigurationManager::TryGetValue(const std::string& key, std::wstring& value) const
{
    Threading::ScopedLock guard(impl_->lock);
    const auto found = impl_->values.find(key);
    if (found == impl_->values.end())
    {
        return false;
    }
    value = found->second;
    return true;
}

void ConfigurationManager::LoadFile(const boost::filesystem::path& file)
{
    std::string contents;
    ValueMap values;
    std::string untrusted;
    // An untrusted file is not read at all; `values` stays empty and replaces the store, as it
    // does for a missing file.
    if (!IsFileTrusted(file, untrusted))
    {
        untrusted = "the configuration file " + file.string() + " is ignored: " + untrusted;
    }
    else if (ReadWholeFile(file, contents))
    {
        values = ParseConfiguration(file, contents);
    }
    // Values given through SetValue are lost here too, because the whole map is exchanged. The old
    // map now sits in `values`, which is declared before the guard and so is destroyed after the
    // lock is released.
    Threading::ScopedLock guard(impl_->lock);
    impl_->values.swap(values);
    impl_->ignoredFileReason = untrusted;
}

std::string ConfigurationManager::IgnoredFileReason() const
{
    Threading::ScopedLock guard(impl_->lock);
    return impl_->ignoredFileReason;
}

void ConfigurationManager::SetValue(const std::string& key, const std::wstring& value)
{
    Threading::ScopedLock guard(impl_->lock);
    impl_->values[key] = value;
}

void ConfigurationManager::Clear()
{
    // The reason for an ignored file stays, as it describes the last load and not the current
    // values.
    Threading::ScopedLock guard(impl_->lock);
    impl_->values.clear();
}

}} // namespace Torvex::Framework
