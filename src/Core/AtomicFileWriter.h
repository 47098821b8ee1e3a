#pragma once

#include "Core/RemoveOnInterrupt.h"

#include <boost/filesystem/path.hpp>

#include <cstddef>
#include <cstdint>
#include <string>

namespace Torvex { namespace Core {

// Puts a new file in place in one step: Write puts the bytes into a new temporary file beside the
// target and flushes them to the disk; Commit renames that file to the target. The target is
// therefore absent, as it was, or complete. The temporary file is removed when the writer goes
// away uncommitted, and when the process is interrupted (RemoveOnInterrupt) before Commit; only a
// kill that cannot be handled leaves it: ".<target name>.XXXXXX" on Linux (six random
// characters), ".<target name>.<number>.tmp" on Windows, the target name shortened where the
// whole would be longer than a file name may be. On Linux the file is the user's own; on Windows
// it inherits the folder's ACL. Failures: FilesystemException with the error code and the path
// concerned. One writer at a time in a process.
class AtomicFileWriter
{
public:
    // Who may read the new file on Linux. OwnerOnly (mode 0600) for keys and containers;
    // LikeReplaced for files others read: the read permissions of the file replaced (a new file:
    // everyone's), never more than mode 0644, and, when run by root, the replaced file's group.
    enum class Readers
    {
        OwnerOnly,
        LikeReplaced
    };

    explicit AtomicFileWriter(boost::filesystem::path target, Readers readers = Readers::OwnerOnly);
    ~AtomicFileWriter();
    AtomicFileWriter(const AtomicFileWriter&) = delete;
    AtomicFileWriter& operator=(const AtomicFileWriter&) = delete;

    // Why nothing may be put in place at `target`, as a reason that follows its name; empty when
    // nothing stands there, or a regular file, or a link (replaced, never followed). A folder, a
    // device, a FIFO or a socket would be replaced or written to instead of a file (Windows: a
    // device name, or anything that is not a file on a disk). To be asked before any work.
    static std::string TargetProblem(const boost::filesystem::path& target);

    // Once: makes the temporary file with the bytes.
    void Write(const std::uint8_t* data, std::size_t size);
    // The written temporary file, to be checked before Commit.
    const boost::filesystem::path& TemporaryPath() const { return temporary_; }
    // Renames the temporary file to the target. An existing target is replaced (atomically) only
    // when `replace`; otherwise the rename fails with "File exists" and the target stays.
    void Commit(bool replace);

private:
    boost::filesystem::path target_;
    Readers readers_;
    boost::filesystem::path temporary_;
    RemoveOnInterrupt removal_;
};

}} // namespace Torvex::Core
