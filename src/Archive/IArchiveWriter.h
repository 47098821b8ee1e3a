#pragma once

#include <boost/filesystem/path.hpp>
#include <boost/noncopyable.hpp>
#include <boost/system/error_code.hpp>

namespace Torvex { namespace Archive {

// Writes files and folder trees into an archive. Every operation clears `ec` and reports its
// failure there, never by an exception; after a failure the archive takes further calls, but the
// failed entry may be partial.
class IArchiveWriter : private boost::noncopyable
{
public:
    virtual ~IArchiveWriter() = default;

    // One entry named with the file's last path element. Missing: 2; not a regular file: 21.
    void AddFile(const boost::filesystem::path& source, boost::system::error_code& ec)
    {
        ec.clear();
        DoAddFile(source, ec);
    }

    // An entry "<name>/" for the folder, then its whole tree under that prefix.
    // Missing: 2; a regular file: 20.
    void AddDirectory(const boost::filesystem::path& source, boost::system::error_code& ec)
    {
        ec.clear();
        DoAddDirectory(source, ec);
    }

    // The folder's tree with names relative to the folder, without an entry for the folder.
    void AddDirectoryContents(const boost::filesystem::path& source, boost::system::error_code& ec)
    {
        ec.clear();
        DoAddDirectoryContents(source, ec);
    }

private:
    virtual void DoAddFile(const boost::filesystem::path& source, boost::system::error_code& ec) = 0;
    virtual void DoAddDirectory(const boost::filesystem::path& source, boost::system::error_code& ec) = 0;
    virtual void DoAddDirectoryContents(const boost::filesystem::path& source, boost::system::error_code& ec) = 0;
};

}} // namespace Torvex::Archive
