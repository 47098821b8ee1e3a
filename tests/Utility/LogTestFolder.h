#pragma once

#include <boost/filesystem.hpp>

#include <algorithm>
#include <ctime>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

// A fresh folder below the system's temporary directory, removed with everything in it.
class LogTestFolder
{
public:
    LogTestFolder()
        : path_(boost::filesystem::temp_directory_path() / boost::filesystem::unique_path("logging-%%%%-%%%%-%%%%"))
    {
        boost::filesystem::create_directories(path_);
    }

    ~LogTestFolder()
    {
        boost::system::error_code ignored;
        boost::filesystem::remove_all(path_, ignored);
    }

    LogTestFolder(const LogTestFolder&) = delete;
    LogTestFolder& operator=(const LogTestFolder&) = delete;

    const boost::filesystem::path& Path() const { return path_; }

    boost::filesystem::path WriteFile(const std::string& name, const std::string& contents) const
    {
        const boost::filesystem::path file = path_ / name;
        std::ofstream stream(file.string(), std::ios::binary | std::ios::trunc);
        stream << contents;
        return file;
    }

    // Writes the file and gives it the modification time.
    boost::filesystem::path WriteFile(const std::string& name, const std::string& contents, std::time_t modified) const
    {
        const boost::filesystem::path file = WriteFile(name, contents);
        boost::filesystem::last_write_time(file, modified);
        return file;
    }

    // File names of the folder, sorted.
    std::vector<std::string> Names() const
    {
        std::vector<std::string> names;
        for (const auto& entry : boost::filesystem::directory_iterator(path_))
            names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }

    std::string Read(const std::string& name) const { return ReadPath(path_ / name); }

    static std::string ReadPath(const boost::filesystem::path& file)
    {
        std::ifstream stream(file.string(), std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(stream), std::istreambuf_iterator<char>());
    }

private:
    boost::filesystem::path path_;
};
