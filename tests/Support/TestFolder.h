#pragma once

#include <boost/filesystem/path.hpp>

#include <ctime>
#include <string>
#include <vector>

namespace Torvex { namespace Test {

// The names directly inside `folder`, sorted.
std::vector<std::string> SortedNames(const boost::filesystem::path& folder);

// A fresh folder below the system's temporary directory, removed with everything in it.
class TestFolder
{
public:
    TestFolder();
    ~TestFolder();
    TestFolder(const TestFolder&) = delete;
    TestFolder& operator=(const TestFolder&) = delete;

    const boost::filesystem::path& Path() const { return path_; }

    // Writes `contents` byte for byte to Path() / relative, creating parent folders; the file's path.
    boost::filesystem::path WriteFile(const boost::filesystem::path& relative, const std::string& contents) const;
    // The same, and gives the file the modification time.
    boost::filesystem::path WriteFile(const boost::filesystem::path& relative, const std::string& contents,
                                      std::time_t modified) const;

    // The contents of Path() / relative.
    std::string Read(const boost::filesystem::path& relative) const;

    // The names directly inside Path(), sorted.
    std::vector<std::string> Names() const;

private:
    boost::filesystem::path path_;
};

}} // namespace Torvex::Test
