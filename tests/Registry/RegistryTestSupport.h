#pragma once

#include <boost/filesystem.hpp>
#include <boost/optional.hpp>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace RegistryTest {

// A fresh folder below the temporary directory, removed with its contents.
class TempFolder
{
public:
    TempFolder()
        : path_(boost::filesystem::temp_directory_path() / boost::filesystem::unique_path("torvex-registry-%%%%-%%%%-%%%%"))
    {
        boost::filesystem::create_directories(path_);
    }
    ~TempFolder()
    {
        boost::system::error_code ignored;
        boost::filesystem::remove_all(path_, ignored);
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    const boost::filesystem::path& Path() const { return path_; }

    boost::filesystem::path Write(const std::string& name, const std::string& bytes) const
    {
        const boost::filesystem::path file = path_ / name;
        std::ofstream stream(file.string(), std::ios::binary | std::ios::trunc);
        stream << bytes;
        return file;
    }

private:
    boost::filesystem::path path_;
};

// Sets environment variables for the scope and restores them afterwards.
class ScopedEnvironment
{
public:
    ScopedEnvironment() = default;
    ScopedEnvironment(const ScopedEnvironment&) = delete;
    ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;
    ~ScopedEnvironment()
    {
        for (auto saved = saved_.rbegin(); saved != saved_.rend(); ++saved)
        {
            Apply(saved->first, saved->second);
        }
    }

    void Set(const std::string& name, const boost::optional<std::string>& value)
    {
        const char* previous = std::getenv(name.c_str());
        saved_.emplace_back(name, previous != nullptr ? boost::optional<std::string>(previous) : boost::none);
        Apply(name, value);
    }

private:
    static void Apply(const std::string& name, const boost::optional<std::string>& value)
    {
        if (value)
        {
            setenv(name.c_str(), value->c_str(), 1);
        }
        else
        {
            unsetenv(name.c_str());
        }
    }

    std::vector<std::pair<std::string, boost::optional<std::string>>> saved_;
};

// The file's bytes, for comparisons.
inline std::string ReadBytes(const boost::filesystem::path& file)
{
    std::ifstream stream(file.string(), std::ios::binary);
    std::ostringstream bytes;
    bytes << stream.rdbuf();
    return bytes.str();
}

// UTF-16LE with a byte order mark, for text of the Basic Multilingual Plane.
inline std::string Utf16LeWithMark(const std::wstring& text)
{
    std::string bytes("\xFF\xFE", 2);
    for (const wchar_t c : text)
    {
        const auto unit = static_cast<std::uint32_t>(c);
        bytes += static_cast<char>(unit & 0xFF);
        bytes += static_cast<char>((unit >> 8) & 0xFF);
    }
    return bytes;
}

// ASCII text as bytes.
inline std::string Narrow(const std::wstring& text)
{
    std::string bytes;
    for (const wchar_t c : text)
    {
        bytes += static_cast<char>(c);
    }
    return bytes;
}

} // namespace RegistryTest
