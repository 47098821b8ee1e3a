/*
 * Creates a uniquely named directory for one test, which fills it through the WriteFile overloads
 * and reads names and contents back for comparison. The methods work on the path chosen in the
 * constructor, apart from the static ReadPath, which takes any file. The directory goes away with
 * the object, so returned paths are of use only while it lives.
 */
#pragma once

#include <boost/filesystem.hpp>

#include <algorithm>
#include <ctime>
#include <fstream>
#include <cstdio>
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
        // With an error_code argument remove_all reports failure there and not by a filesystem
        // exception, which would end the program if it left a destructor.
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
        // Done after the other overload has returned and its stream is closed, since a later flush
        // would replace the time with the current one.
        boost::filesystem::last_write_time(file, modified);
        return file;
    }

    // File names of the folder, sorted.
    std::vector<std::string> Names() const
    {
        std::vector<std::string> names;
        for (const auto& entry : boost::filesystem::directory_iterator(path_))
            names.push_back(entry.path().filename().string());
        // directory_iterator promises no order, and tests need a stable list to compare.
        std::sort(names.begin(), names.end());
        return names;
    }

    std::string Read(const std::string& name) const { return ReadPath(path_ / name); }

    static std::string ReadPath(const boost::filesystem::path& file)
    {
        std::string contents;
        std::FILE* stream = std::fopen(file.c_str(), "rb");
        if (stream == nullptr)
            return contents;
        char buffer[65536];
        std::size_t count = 0;
        // Appending by count keeps zero bytes and cuts the last block to what was read: 70000
        // bytes can arrive as 65536 and then 4464.
        while ((count = std::fread(buffer, 1, sizeof(buffer), stream)) > 0)
            contents.append(buffer, count);
        std::fclose(stream);
        return contents;
    }

private:
    boost::filesystem::path path_;
};
