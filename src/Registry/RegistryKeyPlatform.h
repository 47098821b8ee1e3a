#pragma once

#include "Registry/Hive.h"

#include <boost/filesystem/path.hpp>

#include <cstdint>
#include <memory>
#include <string>

namespace Torvex { namespace Registry { namespace Platform {

// A key opened in this platform's registry; each platform's file defines it.
struct OpenRegistryKey;

struct OpenRegistryKeyCloser
{
    void operator()(OpenRegistryKey* key) const noexcept;
};

using OpenRegistryKeyPointer = std::unique_ptr<OpenRegistryKey, OpenRegistryKeyCloser>;

// What a platform knows about a failure beyond its result number: a reason and the file it
// concerns. Both stay empty where the platform knows nothing more.
struct RegistryFailureDetail
{
    std::string reason;
    boost::filesystem::path file;
};

// Opens one component of a key path (no backslash) below `parent`, or below the root of `hive`
// when `parent` is null, with the platform access mask `access`; an empty component opens the
// parent once more. Returns RegistryResult::Success or the platform's result number; on failure
// `key` stays empty and `detail` is filled where the platform knows more.
int OpenKey(Hive hive, const OpenRegistryKey* parent, const std::wstring& component, unsigned long access,
            OpenRegistryKeyPointer& key, RegistryFailureDetail& detail);

// Copies a value's type and bytes (an empty name is the key's default value). When `size`, the
// buffer's capacity, is too small, sets it to the bytes needed and returns RegistryResult::MoreData.
int QueryValue(const OpenRegistryKey& key, const std::wstring& name, std::uint32_t& type, std::uint8_t* data,
               std::uint32_t& size);

}}} // namespace Torvex::Registry::Platform
