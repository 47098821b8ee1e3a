#include "Core/FileTrustPosix.h"

#include "Core/FileDescriptorPosix.h"

#include <boost/filesystem/operations.hpp>

#include <cerrno>
#include <cstdio>
#include <climits>
#include <cstring>
#include <deque>
#include <fcntl.h>
#include <unistd.h>
#include <vector>

namespace Torvex { namespace Core {

namespace {

constexpr mode_t GroupOrOthersWrite = S_IWGRP | S_IWOTH;

std::string ModeText(mode_t mode)
{
    char text[8];
    std::snprintf(text, sizeof(text), "%04o", static_cast<unsigned int>(mode & 07777));
    return text;
}

// Every folder from the root down to `folder`, after making it absolute and dropping "." parts.
std::vector<boost::filesystem::path> FoldersOnTheWay(const boost::filesystem::path& folder)
{
    std::vector<boost::filesystem::path> folders;
    boost::filesystem::path current;
    for (const boost::filesystem::path& part : boost::filesystem::absolute(folder).lexically_normal())
    {
        if (part == ".")
        {
            continue;
        }
        current /= part;
        folders.push_back(current);
    }
    return folders;
}

} // namespace

bool FileTrustPosix::IsTrusted(const struct stat& status, mode_t forbidden, const std::string& name,
                               const std::string& advice, std::string& reason)
{
    if ((status.st_mode & forbidden) != 0)
    {
        const bool readable = (forbidden & (S_IRGRP | S_IROTH)) != 0;
        reason = name + (readable ? " is readable or writable" : " is writable") + " by group or others (mode " +
                 ModeText(status.st_mode) + "); " + advice;
        return false;
    }
    if (status.st_uid != 0 && status.st_uid != ::geteuid())
    {
        reason = name + " belongs to user " + std::to_string(status.st_uid) +
                 ", neither root nor the user running this program";
        return false;
    }
    return true;
}

bool FileTrustPosix::AreFoldersTrusted(const boost::filesystem::path& folder, std::string& reason)
{
    // The path is walked as the kernel resolves it: each link is read and its target walked in
    // its place, and ".." leaves the folder actually reached, not the text before it. Every
    // folder entered is judged; so is each link, whose folder is then already trusted.
    std::deque<std::string> pending;
    const auto queue = [&pending](const boost::filesystem::path& path) {
        std::vector<std::string> parts;
        for (const boost::filesystem::path& part : path.relative_path())
        {
            parts.push_back(part.string());
        }
        pending.insert(pending.begin(), parts.begin(), parts.end());
    };
    queue(boost::filesystem::absolute(folder));
    boost::filesystem::path current("/");
    struct stat status
    {
    };
    if (::stat("/", &status) != 0)
    {
        reason = "the folder / cannot be examined: " + std::string(std::strerror(errno));
        return false;
    }
    if (!IsTrusted(status, GroupOrOthersWrite, "the folder /", "allow writing only to its owner", reason))
    {
        return false;
    }
    // As many links as the kernel follows in one path.
    int links = 40;
    while (!pending.empty())
    {
        const std::string part = pending.front();
        pending.pop_front();
        if (part.empty() || part == ".")
        {
            continue;
        }
        if (part == "..")
        {
            current = current.has_parent_path() ? current.parent_path() : current;
            continue;
        }
        const boost::filesystem::path next = current / part;
        if (::lstat(next.c_str(), &status) != 0)
        {
            if (errno == ENOENT)
            {
                // What is missing would be made in `current`, which is trusted.
                return true;
            }
            reason = "the folder " + next.string() + " cannot be examined: " + std::strerror(errno);
            return false;
        }
        if (S_ISLNK(status.st_mode))
        {
            if (--links < 0)
            {
                reason = "the folder " + next.string() + " cannot be examined: " + std::strerror(ELOOP);
                return false;
            }
            if (!IsTrusted(status, 0, "the link " + next.string(), std::string(), reason))
            {
                return false;
            }
            std::vector<char> target(static_cast<std::size_t>(status.st_size > 0 ? status.st_size : PATH_MAX) + 1);
            const ssize_t length = ::readlink(next.c_str(), target.data(), target.size());
            if (length < 0 || static_cast<std::size_t>(length) >= target.size())
            {
                reason = "the link " + next.string() + " cannot be read: " + std::strerror(length < 0 ? errno : EOVERFLOW);
                return false;
            }
            const boost::filesystem::path resolved(std::string(target.data(), static_cast<std::size_t>(length)));
            if (resolved.is_absolute())
            {
                current = "/";
            }
            queue(resolved);
            continue;
        }
        if (!S_ISDIR(status.st_mode))
        {
            // What stands there is refused when it is used; no one else could have put it there.
            return true;
        }
        const mode_t forbidden = (status.st_mode & S_ISVTX) != 0 ? 0 : GroupOrOthersWrite;
        if (!IsTrusted(status, forbidden, "the folder " + next.string(), "allow writing only to its owner", reason))
        {
            return false;
        }
        current = next;
    }
    return true;
}

int FileTrustPosix::CreateFolders(const boost::filesystem::path& folder, mode_t mode)
{
    const std::vector<boost::filesystem::path> folders = FoldersOnTheWay(folder);
    for (const boost::filesystem::path& path : folders)
    {
        if (::mkdir(path.c_str(), mode) != 0)
        {
            if (errno != EEXIST)
            {
                return errno;
            }
            struct stat status
            {
            };
            if (::stat(path.c_str(), &status) != 0)
            {
                return errno;
            }
            if (!S_ISDIR(status.st_mode))
            {
                return &path == &folders.back() ? EEXIST : ENOTDIR;
            }
            continue;
        }
        // The umask may have taken bits away; a link put in its place meanwhile is not followed.
        const FileDescriptorPosix created(::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        if (!created.IsOpen() || ::fchmod(created.Get(), mode) != 0)
        {
            return errno;
        }
    }
    return 0;
}

}} // namespace Torvex::Core
