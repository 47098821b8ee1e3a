#pragma once

#include <boost/filesystem/path.hpp>

#include <string>
#include <sys/stat.h>

namespace Torvex { namespace Core {

// Whether a file or folder that holds settings, keys or logs can be trusted: only root and the
// user running this program may own it or be able to change it.
class FileTrustPosix
{
public:
    FileTrustPosix() = delete;

    // True when `status` belongs to root or the effective user and grants none of the mode bits
    // in `forbidden`. Otherwise false, with a reason that starts with `name` and ends with
    // `advice` for a mode that grants too much.
    static bool IsTrusted(const struct stat& status, mode_t forbidden, const std::string& name,
                          const std::string& advice, std::string& reason);

    // True when every existing folder on the way to `folder` (that folder included) belongs to
    // root or the effective user and cannot be written by group or others, unless its sticky bit
    // keeps others from replacing entries they do not own (as in /tmp). The way is the one the
    // kernel takes: each link (which must belong to root or the effective user) is followed and
    // ".." goes up from where a link led, not from the text before it. A missing end of the path
    // is judged by the nearest folder that exists. A relative path is taken from the current
    // folder.
    static bool AreFoldersTrusted(const boost::filesystem::path& folder, std::string& reason);

    // Creates `folder` and its missing parents, each with exactly `mode` whatever the umask.
    // 0, or the errno value of the failed call: EEXIST when a file stands where a folder should
    // be made, ENOTDIR when one stands on the way to it.
    static int CreateFolders(const boost::filesystem::path& folder, mode_t mode);
};

}} // namespace Torvex::Core
