#pragma once

#include <boost/filesystem/path.hpp>

#include <cstddef>
#include <cstdint>

namespace Torvex { namespace Utility {

// Puts a new file in place in one step: Write puts the bytes into a new temporary file beside the
// target and flushes them to the disk; Commit renames that file to the target. The target is
// therefore absent, as it was, or complete. The temporary file is removed when the writer goes
// away uncommitted. On Linux the file is the user's own with mode 0600; on Windows it inherits
// the folder's ACL. Failures: FilesystemException with the error code and the path concerned.
class AtomicFileWriter
{
public:
    explicit AtomicFileWriter(boost::filesystem::path target);
    ~AtomicFileWriter();
    AtomicFileWriter(const AtomicFileWriter&) = delete;
    AtomicFileWriter& operator=(const AtomicFileWriter&) = delete;

    // Once: makes the temporary file with the bytes.
    void Write(const std::uint8_t* data, std::size_t size);
    // The written temporary file, to be checked before Commit.
    const boost::filesystem::path& TemporaryPath() const { return temporary_; }
    // Renames the temporary file to the target. An existing target is replaced (atomically) only
    // when `replace`; otherwise the rename fails with "File exists" and the target stays.
    void Commit(bool replace);

private:
    boost::filesystem::path target_;
    boost::filesystem::path temporary_;
};

}} // namespace Torvex::Utility
