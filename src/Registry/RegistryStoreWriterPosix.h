#pragma once

#include "Registry/Hive.h"
#include "Registry/RegistryFileEditor.h"

#include <string>

namespace Torvex { namespace Registry {

// Writes string values into a hive's store file for administration tools; the registry
// classes themselves only read. Everything else in the file stays as it was.
class RegistryStoreWriterPosix
{
public:
    // Sets REG_SZ values under the key (a backslash-separated path below the hive; empty parts
    // are skipped), creating the key, the file and the store folder when missing. Writers of the
    // same store take turns through a lock on its folder; the file is replaced in one step by a
    // new file of the running user (folders mode 0755, the file 0644 or the old file's narrower
    // read permissions), checked by reading it back before it replaces the old one. A store
    // that others could have written (FileTrustPosix) is refused and left alone.
    // A file that is not in the format is left alone: RegistryException 1009 with the reason,
    // file and line as its message. File errors: FilesystemException.
    static void SetStringValues(Hive hive, const std::wstring& keyPath, const RegistryFileEditor::StringValues& values);
};

}} // namespace Torvex::Registry
