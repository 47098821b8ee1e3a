#pragma once

#include <boost/filesystem.hpp>

#include <fstream>
#include <string>

// A fresh folder below the system's temporary directory, removed with everything in it.
class FrameworkTestFolder
{
public:
    FrameworkTestFolder()
        : path_(boost::filesystem::temp_directory_path() / boost::filesystem::unique_path("framework-%%%%-%%%%-%%%%"))
    {
        boost::filesystem::create_directories(path_);
    }

    ~FrameworkTestFolder()
    {
        boost::system::error_code ignored;
        boost::filesystem::remove_all(path_, ignored);
    }

    FrameworkTestFolder(const FrameworkTestFolder&) = delete;
    FrameworkTestFolder& operator=(const FrameworkTestFolder&) = delete;

    const boost::filesystem::path& Path() const { return path_; }

    // Writes `contents` byte for byte into a file of the folder and returns its path.
    boost::filesystem::path WriteFile(const std::string& name, const std::string& contents) const
    {
        const boost::filesystem::path file = path_ / name;
        std::ofstream stream(file.string(), std::ios::binary | std::ios::trunc);
        stream << contents;
        return file;
    }

private:
    boost::filesystem::path path_;
};
