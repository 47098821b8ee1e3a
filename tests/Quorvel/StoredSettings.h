#pragma once

#include "Support/ScopedEnvironment.h"

#include <boost/filesystem/path.hpp>

#include <string>
#include <utility>
#include <vector>

namespace Torvex { namespace Test {

// The place where quorvel-store writes the certificate settings and quorvel /validate-existing
// reads them, empty for one test. On Linux a registry folder and a machine key below `folder`,
// named to this process and its children by the environment. On Windows the registry key
// HKEY_LOCAL_MACHINE\Software\Torvex itself, deleted at the start and at the end: the tests that
// use it must not run at the same time as anything else that does (a CTest resource lock).
class StoredSettings
{
public:
    explicit StoredSettings(const boost::filesystem::path& folder);
    ~StoredSettings();
    StoredSettings(const StoredSettings&) = delete;
    StoredSettings& operator=(const StoredSettings&) = delete;

    // Sets text values of the key, as an administrator would by hand.
    void Write(const std::vector<std::pair<std::wstring, std::wstring>>& values) const;

private:
    ScopedEnvironment environment_;
};

}} // namespace Torvex::Test
