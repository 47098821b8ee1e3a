/*
 * Gives a test a uniquely named folder in the temporary directory, and writes, reads and lists
 * files below it. The constructor creates the folder, the other methods resolve relative paths
 * against it, and the destructor deletes the tree.
 */
#include "Support/TestFolder.h"

#include "Support/FileContents.h"

#include <boost/filesystem/directory.hpp>
#include <boost/filesystem/operations.hpp>

#include <algorithm>

namespace Torvex { namespace Test {

TestFolder::TestFolder()
    : path_(boost::filesystem::temp_directory_path() / boost::filesystem::unique_path("quorvel-test-%%%%-%%%%-%%%%"))
{
    boost::filesystem::create_directories(path_);
}

TestFolder::~TestFolder()
{
    // With an error code remove_all reports failure without throwing, which must not happen in a
    // destructor.
    boost::system::error_code ignored;
    boost::filesystem::remove_all(path_, ignored);
}

boost::filesystem::path TestFolder::WriteFile(const boost::filesystem::path& relative, const std::string& contents) const
{
    const boost::filesystem::path file = path_ / relative;
    boost::filesystem::create_directories(file.parent_path());
    // Qualified because the member of the same name hides the namespace's function.
    Test::WriteFile(file, contents);
    return file;
}

boost::filesystem::path TestFolder::WriteFile(const boost::filesystem::path& relative, const std::string& contents,
                                              std::time_t modified) const
{
    const boost::filesystem::path file = WriteFile(relative, contents);
    // Set after the writing, which would itself update the time.
    boost::filesystem::last_write_time(file, modified);
    return file;
}

std::string TestFolder::Read(const boost::filesystem::path& relative) const
{
    return ReadFile(path_ / relative);
}

std::vector<std::string> SortedNames(const boost::filesystem::path& folder)
{
    std::vector<std::string> names;
    for (const boost::filesystem::directory_entry& entry : boost::filesystem::directory_iterator(folder))
    {
        names.push_back(entry.path().filename().string());
    }
    // The directory iterator gives names in no specified order.
    std::sort(names.begin(), names.end());
    return names;
}

std::vector<std::string> TestFolder::Names() const
{
    return SortedNames(path_);
}

}} // namespace Torvex::Test
