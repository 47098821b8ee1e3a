/*
 * Serves registry reads from one text file per hive. Opening a key below a root loads and parses
 * the hive's file into a RegistryHive; keys opened from that key share the same snapshot through a
 * shared pointer, so they see no later change to the file. QueryValue then works in memory alone.
 * A failed load leaves its reason in a variable of the calling thread, which TakeLastFailure hands
 * out once, so it has to be called on the same thread before the next load.
 */
#include "Registry/RegistryStorePosix.h"

#include "Registry/RegistryAccess.h"
#include "Registry/RegistryErrorCategory.h"
#include "Registry/RegistryFileReader.h"
#include "Core/FileDescriptorPosix.h"
#include "Core/FileTrustPosix.h"
#include "Logging/Logger.h"
#include "Core/OutsideText.h"
#include "Core/RegularFilePosix.h"
#include "Core/StringConversion.h"

#include <boost/make_shared.hpp>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <limits>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace Torvex { namespace Registry {

namespace {

const char* const LogNamespace = "RegistryStore";

struct LoadFailure
{
    std::string reason;
    boost::filesystem::path file;
};

// One per thread, so that loads running at the same time cannot mix up their reasons.
thread_local LoadFailure lastFailure;

void LogError(const std::string& message)
{
    Logging::Logger& logger = Logging::Logger::Instance();
    if (logger.IsEnabled(Logging::LogLevel::Error))
    {
        // The messages quote the store's path and its content: one line, shown as outside text.
        logger.Log(Logging::LogLevel::Error, Logging::FormatNamespace(LogNamespace), Core::OutsideText::ForLog(message));
    }
}

} // namespace

// The bytes are usable only when the result is 0: a failure before the first read leaves the
// vector as it was, and a later one can leave part of the file in it.
int RegistryStorePosix::ReadFile(const boost::filesystem::path& file, std::vector<std::uint8_t>& bytes,
                                 std::string& untrusted)
{
    // A read that the system denies can give EACCES as well. Callers tell the two cases apart by
    // this text, so nothing may remain in it from an earlier call.
    untrusted.clear();
    Core::FileDescriptorPosix descriptor(-1);
    struct stat status
    {
    };
    const int opened = Core::RegularFilePosix::OpenForReading(file, descriptor, status);
    if (opened != 0)
    {
        return opened;
    }
    // Settings that someone else could have written are no settings of this machine.
    if (!Core::FileTrustPosix::IsTrusted(status, S_IWGRP | S_IWOTH, "the registry file",
                                            "allow writing only to its owner (mode 0644)", untrusted) ||
        !Core::FileTrustPosix::AreFoldersTrusted(file.parent_path().empty() ? boost::filesystem::path(".")
                                                                                : file.parent_path(),
                                                    untrusted))
    {
        return EACCES;
    }
    // Refuses an oversized file before reading any of it. The limit itself, 67108864 bytes, is
    // still accepted; the loop checks again against the bytes really read.
    if (static_cast<std::uint64_t>(status.st_size) > MaxFileSize)
    {
        return EFBIG;
    }
    bytes.clear();
    std::uint8_t chunk[65536];
    while (true)
    {
        const ssize_t count = ::read(descriptor.Get(), chunk, sizeof(chunk));
        if (count < 0)
        {
            // A signal interrupted the call before it read anything, so it is simply repeated.
            if (errno == EINTR)
            {
                continue;
            }
            return errno;
        }
        if (count == 0)
        {
            return 0;
        }
        // The file may grow while it is read.
        if (bytes.size() + static_cast<std::size_t>(count) > MaxFileSize)
        {
            return EFBIG;
        }
        bytes.insert(bytes.end(), chunk, chunk + count);
    }
}

namespace {

// Walks the components of `subKey` below `keyPath`; empty components stay on the same key.
int WalkSubKey(const RegistryHive& hive, std::wstring keyPath, const std::wstring& subKey, std::wstring& result)
{
    // Each level is looked up on its own, with its folded path: a\b below the root checks A, then
    // A\B. An empty sub-key or a trailing backslash adds no level, so an empty sub-key gives back
    // the starting path without a lookup.
    std::size_t start = 0;
    while (start <= subKey.size())
    {
        const std::size_t separator = subKey.find(L'\\', start);
        const std::size_t end = separator == std::wstring::npos ? subKey.size() : separator;
        if (end > start)
        {
            keyPath = RegistryHive::MakeKeyPath(keyPath, subKey.substr(start, end - start));
            if (!hive.HasKey(keyPath))
            {
                return RegistryResult::FileNotFound;
            }
        }
        if (separator == std::wstring::npos)
        {
            break;
        }
        start = separator + 1;
    }
    result = keyPath;
    return RegistryResult::Success;
}

} // namespace

std::string RegistryStorePosix::TakeLastFailure(boost::filesystem::path& file)
{
    LoadFailure failure;
    // Swapping with an empty record both fetches the failure and forgets it, so a second call
    // returns an empty reason and file.
    std::swap(failure, lastFailure);
    file = failure.file;
    return failure.reason;
}

boost::filesystem::path RegistryStorePosix::GetStoreFolder()
{
    const char* folder = std::getenv("TORVEX_REGISTRY_DIR");
    // A variable that is set but empty counts as not set; otherwise hive files would be looked for
    // in the current folder.
    return (folder != nullptr && *folder != '\0') ? boost::filesystem::path(folder)
                                                  : boost::filesystem::path("/etc/torvex/registry");
}

boost::filesystem::path RegistryStorePosix::GetHiveFile(const std::wstring& hiveName)
{
    return GetStoreFolder() / (Core::WideToUtf8(hiveName) + ".reg");
}

int RegistryStorePosix::LoadHive(const std::wstring& hiveName, boost::shared_ptr<const RegistryHive>& hive)
{
    const boost::filesystem::path file = GetHiveFile(hiveName);
    std::vector<std::uint8_t> bytes;
    // Cleared before the load, so that a reason nobody took cannot be reported for this one.
    lastFailure = LoadFailure();
    std::string untrusted;
    const int error = ReadFile(file, bytes, untrusted);
    // A missing file is an ordinary answer, like a missing key: it is not logged and leaves no
    // reason behind.
    if (error == ENOENT)
    {
        return RegistryResult::FileNotFound;
    }
    // Must come before the general error branch, which would report this refusal only as the
    // system's text for EACCES.
    if (!untrusted.empty())
    {
        lastFailure.reason = untrusted;
        lastFailure.file = file;
        LogError("Refused the registry file " + file.string() + ": " + untrusted);
        return RegistryResult::AccessDenied;
    }
    if (error != 0)
    {
        // ENOTDIR too: something that is not a folder stands where the store's folder should be.
        const std::string detail = error == EFBIG ? "larger than " + std::to_string(MaxFileSize) + " bytes"
                                   : error == Core::RegularFilePosix::NotRegular ? "not a regular file"
                                                                                    : std::string(std::strerror(error));
        lastFailure.reason = "cannot read the registry file: " + detail;
        lastFailure.file = file;
        LogError("Cannot read the registry file " + file.string() + ": " + detail);
        return RegistryResult::AccessDenied;
    }

    RegistryFileReader reader(hiveName);
    if (!reader.Read(Core::ConstBufferDescriptor{bytes.data(), bytes.size()}))
    {
        std::string location = file.string();
        if (reader.ErrorLine() != 0)
        {
            location += ", line " + std::to_string(reader.ErrorLine());
        }
        LogError("The registry file is not in the registry export format (" + location + "): " +
                 reader.ErrorReason());
        // The reason leaves out the path, which travels separately in the file field; the log
        // message above holds both.
        lastFailure.reason = "not in the registry export format";
        if (reader.ErrorLine() != 0)
        {
            lastFailure.reason += " at line " + std::to_string(reader.ErrorLine());
        }
        lastFailure.reason += ": " + reader.ErrorReason();
        lastFailure.file = file;
        return RegistryResult::BadDatabase;
    }
    // Assigned only after a complete parse, so on failure the caller's pointer keeps its old
    // value.
    hive = reader.GetHive();
    return RegistryResult::Success;
}

int RegistryStorePosix::OpenKey(RootHandle root, const std::wstring& subKey, unsigned long access,
                                std::unique_ptr<RegistryKeyHandle>& key)
{
    const std::wstring hiveName = GetHiveNameFromHandle(root);
    // Stops a root without a hive name here; going on would look for a file named just ".reg".
    if (hiveName.empty())
    {
        return 6;
    }
    boost::shared_ptr<const RegistryHive> hive;
    const int result = LoadHive(hiveName, hive);
    if (result != RegistryResult::Success)
    {
        return result;
    }
    // The temporary handle stands for the hive's root. It may go at the end of the call, because
    // the new key holds its own shared pointer to the snapshot. Access is checked only in there,
    // after the load, so a missing hive file gives FileNotFound even when changes are asked for.
    return OpenKey(RegistryKeyHandle(hive, std::wstring()), subKey, access, key);
}

int RegistryStorePosix::OpenKey(const RegistryKeyHandle& parent, const std::wstring& subKey, unsigned long access,
                                std::unique_ptr<RegistryKeyHandle>& key)
{
    // One modifying right in the mask is enough to refuse the whole request, even beside read
    // rights.
    if ((access & RegistryAccess::ModifyingRights) != 0)
    {
        return RegistryResult::AccessDenied;
    }
    std::wstring keyPath;
    const int result = WalkSubKey(parent.GetHive(), parent.GetKeyPath(), subKey, keyPath);
    if (result != RegistryResult::Success)
    {
        return result;
    }
    key = std::make_unique<RegistryKeyHandle>(parent.GetHivePointer(), keyPath);
    return RegistryResult::Success;
}

int RegistryStorePosix::QueryValue(const RegistryKeyHandle& key, const std::wstring& name, std::uint32_t& type,
                                   std::uint8_t* data, std::uint32_t& size)
{
    const RegistryHive::Value* value = key.GetHive().FindValue(key.GetKeyPath(), name);
    if (value == nullptr)
    {
        return RegistryResult::FileNotFound;
    }
    // The size is narrowed to 32 bits below; a longer value would wrap to a small number and be
    // cut short without notice.
    if (value->data.size() > std::numeric_limits<std::uint32_t>::max())
    {
        return RegistryResult::BadDatabase;
    }
    const auto needed = static_cast<std::uint32_t>(value->data.size());
    // Set before the capacity is tested, so the caller learns the type along with MoreData.
    type = value->type;
    if (data == nullptr || size < needed)
    {
        // For a 300-byte value and a capacity of 256 this reports 300 and copies nothing, so the
        // caller can retry with a buffer of that size.
        size = needed;
        return RegistryResult::MoreData;
    }
    // An empty vector may have a null data pointer, which memcpy must not be given even for zero
    // bytes.
    if (needed != 0)
    {
        std::memcpy(data, value->data.data(), needed);
    }
    size = needed;
    return RegistryResult::Success;
}

}} // namespace Torvex::Registry
