#pragma once

#include "Archive/IArchiveWriter.h"

#include <boost/filesystem/path.hpp>
#include <boost/system/error_code.hpp>

#include <cstdint>
#include <memory>
#include <string>

namespace Torvex { namespace Archive {

struct MinizipLibrary;

// A zip archive written with minizip: deflate at zlib's default level, an extended timestamp
// field ("UT") in both headers of every entry, ZIP64 for files over 2147483647 bytes. Entry names
// are the file system's UTF-8 names, flagged as UTF-8 when they hold more than ASCII.
class ZipArchiveWriter : public IArchiveWriter
{
public:
    // An existing folder at `archivePath` is refused with 21 and no writer. Otherwise a writer is
    // returned; when `ec` is set it has no open archive and is only to be destroyed.
    static std::unique_ptr<ZipArchiveWriter> Create(const boost::filesystem::path& archivePath,
                                                    boost::system::error_code& ec);

    // `appendMode` is minizip's APPEND_STATUS_...; 0 creates the archive or replaces a file.
    ZipArchiveWriter(const boost::filesystem::path& archivePath, int appendMode, boost::system::error_code& ec);

    // Closes the archive if Close was not called; a failure is lost here.
    ~ZipArchiveWriter() override;

    // Writes the central directory and closes the file. Only a clean Close means a complete
    // archive; later calls do nothing.
    void Close(boost::system::error_code& ec);

    const boost::filesystem::path& GetArchivePath() const { return archivePath_; }

    // Files larger than this need the ZIP64 extension.
    static constexpr std::uint64_t MaxSizeWithoutZip64 = 2147483647u;
    static bool RequiresZip64(std::uint64_t fileSize) { return fileSize > MaxSizeWithoutZip64; }

private:
    void DoAddFile(const boost::filesystem::path& source, boost::system::error_code& ec) override;
    void DoAddDirectory(const boost::filesystem::path& source, boost::system::error_code& ec) override;
    void DoAddDirectoryContents(const boost::filesystem::path& source, boost::system::error_code& ec) override;

    // The checks of both folder operations; false with `ec` set when `source` is no folder.
    static bool CheckDirectory(const boost::filesystem::path& source, boost::system::error_code& ec);

    void AddEntry(const boost::filesystem::path& source, const std::string& entryName, boost::system::error_code& ec);
    void AddTree(const boost::filesystem::path& directory, std::size_t skip, boost::system::error_code& ec);
    void CopyFileData(const boost::filesystem::path& source, boost::system::error_code& ec);

    boost::filesystem::path archivePath_;
    const MinizipLibrary* minizip_;
    void* zipHandle_;
};

}} // namespace Torvex::Archive
