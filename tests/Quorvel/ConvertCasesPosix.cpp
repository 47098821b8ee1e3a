/*
 * Adds the /convert failures that rest on POSIX file behaviour: a folder that takes no files, a
 * missing folder, symbolic and hard links, a FIFO and a socket. In each row prepare has InOut
 * write in.pfx, keeps only the first argument it returns, and puts its own OUT in place of
 * out.pfx. The two folder rows expect the system's own error words, so their text depends on which
 * error the write meets.
 */
#include "Quorvel/ConvertCases.h"

#include "Quorvel/ConvertFixtures.h"
#include "Support/FileContents.h"

#include <boost/filesystem/operations.hpp>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace fs = boost::filesystem;
using ConvertFixtures::Password;

namespace ConvertCases {

namespace {

// Root writes into any folder that permissions alone protect: a folder of /sys takes no file
// from anyone.
fs::path UnwritableFolder(const fs::path& work)
{
    // The folder is made for root too, although root is sent to /sys, so the names left are in.pfx
    // and locked in both cases.
    const fs::path folder = work / "locked";
    fs::create_directories(folder);
    fs::permissions(folder, fs::owner_read | fs::owner_exe);
    return ::geteuid() == 0 ? fs::path("/sys") : folder;
}

// Makes `kind` ("fifo" or "socket") under that name in the work folder as OUT.
std::vector<std::string> SpecialOut(const fs::path& work, const std::string& kind, bool overwrite)
{
    std::vector<std::string> arguments{InOut(work).front(), (work / kind).string()};
    const fs::path out = work / kind;
    // A plain open of a FIFO for writing waits for a reader, and none is set up here, so a program
    // that opened OUT that way before checking its kind would hang.
    if (kind == "fifo")
    {
        ::mkfifo(out.c_str(), 0600);
    }
    else
    {
        // bind creates the socket's file, and closing the descriptor does not remove it, so the
        // name is still there for the run.
        const int listening = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        // copy adds no terminating null; the zeroed address and the one byte held back provide it.
        out.string().copy(address.sun_path, sizeof(address.sun_path) - 1);
        ::bind(listening, reinterpret_cast<const sockaddr*>(&address), sizeof(address));
        ::close(listening);
    }
    if (overwrite)
    {
        arguments.insert(arguments.begin(), "-overwrite");
    }
    return arguments;
}

} // namespace

const std::vector<FailureCase>& PlatformFailureCases()
{
    static const std::vector<FailureCase> cases = {
        {"UnwritableFolder",
         [](const fs::path& work) {
             return std::vector<std::string>{InOut(work).front(), (UnwritableFolder(work) / "out.pfx").string()};
         },
         Password, "OUT", "cannot write the converted file: Permission denied", {"in.pfx", "locked"}},
        {"MissingFolder",
         [](const fs::path& work) {
             return std::vector<std::string>{InOut(work).front(), (work / "none" / "out.pfx").string()};
         },
         Password, "OUT", "cannot write the converted file: No such file or directory", {"in.pfx"}},
        // Another name of the same file, even with -overwrite.
        {"SameFileThroughLink",
         [](const fs::path& work) {
             const std::string in = InOut(work).front();
             // A relative target is resolved from the link's own folder, so link.pfx leads to the
             // in.pfx beside it.
             fs::create_symlink("in.pfx", work / "link.pfx");
             return std::vector<std::string>{"-overwrite", in, (work / "link.pfx").string()};
         },
         Password, "OUT", "is the file to convert itself; name a new file for the copy", {"in.pfx", "link.pfx"}},
        {"SameFileThroughHardLink",
         [](const fs::path& work) {
             const std::string in = InOut(work).front();
             // A hard link has no target to resolve: both names refer to one inode, so comparing
             // resolved paths would not show that they are the same file.
             fs::create_hard_link(work / "in.pfx", work / "other.pfx");
             return std::vector<std::string>{"-overwrite", in, (work / "other.pfx").string()};
         },
         Password, "OUT", "is the file to convert itself; name a new file for the copy", {"in.pfx", "other.pfx"}},
        {"Fifo", [](const fs::path& work) { return SpecialOut(work, "fifo", true); }, Password, "OUT",
         "is not a regular file (a named pipe (FIFO))" + ReplaceAdvice, {"fifo", "in.pfx"}},
        {"FifoWithoutOverwrite", [](const fs::path& work) { return SpecialOut(work, "fifo", false); }, Password, "OUT",
         "is not a regular file (a named pipe (FIFO))" + ReplaceAdvice, {"fifo", "in.pfx"}},
        {"Socket", [](const fs::path& work) { return SpecialOut(work, "socket", true); }, Password, "OUT",
         "is not a regular file (a socket)" + ReplaceAdvice, {"in.pfx", "socket"}},
    };
    return cases;
}

} // namespace ConvertCases
