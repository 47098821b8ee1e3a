#pragma once

#include "Registry/Hive.h"
#include "Registry/RegistryHive.h"
#include "Registry/RegistryKeyHandle.h"

#include <boost/filesystem/path.hpp>
#include <boost/shared_ptr.hpp>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace Torvex { namespace Registry {

// The registry on this platform: one read-only store file per hive, named after the hive with
// ".reg", in the folder named by TORVEX_REGISTRY_DIR, else /etc/torvex/registry. The operations
// have the contract of the registry's own: they return the registry's result numbers
// (RegistryResult) and leave nothing open on failure.
class RegistryStorePosix
{
public:
    // Far above any real store: a larger file is refused rather than read into memory.
    static constexpr std::uint64_t MaxFileSize = 64ull * 1024 * 1024;

    static boost::filesystem::path GetStoreFolder();
    static boost::filesystem::path GetHiveFile(const std::wstring& hiveName);

    // Reads a whole store file, opened as RegularFilePosix opens every outside file: 0, or the
    // errno value of the failed call (EISDIR for a folder, RegularFilePosix::NotRegular for
    // anything else that is not a regular file, EFBIG for one larger than MaxFileSize). A file
    // that others could have written (FileTrustPosix: its owner, its mode, its folders) is
    // EACCES, with the reason in `untrusted`.
    static int ReadFile(const boost::filesystem::path& file, std::vector<std::uint8_t>& bytes, std::string& untrusted);

    // Reads and parses a hive's file: 2 when it does not exist, 5 when it cannot be read (also
    // when a part of the folder's path is not a folder, or when others could have written the
    // file), 1009 when it is not in the format. The
    // reason for 5 and 1009 (with file and line) is logged and kept for TakeLastFailure.
    static int LoadHive(const std::wstring& hiveName, boost::shared_ptr<const RegistryHive>& hive);

    // Why the calling thread's last load of a hive failed with 5 or 1009, and the file, empty
    // when it did not fail; forgets them.
    static std::string TakeLastFailure(boost::filesystem::path& file);

    // Opens a sub-key below a root (which loads a snapshot of the hive) or below an open key; an
    // empty sub-key opens the parent itself once more. Access asking for changes is refused (5).
    static int OpenKey(RootHandle root, const std::wstring& subKey, unsigned long access,
                       std::unique_ptr<RegistryKeyHandle>& key);
    static int OpenKey(const RegistryKeyHandle& parent, const std::wstring& subKey, unsigned long access,
                       std::unique_ptr<RegistryKeyHandle>& key);

    // Copies a value's type and bytes. When `size` (the buffer's capacity) is too small, sets it
    // to the bytes needed and returns 234; a missing value is 2. An empty name is the default value.
    static int QueryValue(const RegistryKeyHandle& key, const std::wstring& name, std::uint32_t& type,
                          std::uint8_t* data, std::uint32_t& size);
};

}} // namespace Torvex::Registry
