/*
 * Names the log folder below the user's local application data folder: stem "app" gives
 * Torvex\Log\app.exe there.
 */
#include "Support/ProgramLogFolder.h"

#include <stdexcept>

#include <windows.h>
#include <knownfolders.h>
#include <shlobj.h>

namespace Torvex { namespace Test {

namespace {

boost::filesystem::path LocalApplicationData()
{
    PWSTR path = nullptr;
    const HRESULT result = ::SHGetKnownFolderPath(FOLDERID_LocalAppData, 0, nullptr, &path);
    // Copies the path before the system's buffer is released, which has to happen whether or not
    // the call succeeded. A failure leaves the folder empty and is thrown below.
    const boost::filesystem::path folder = SUCCEEDED(result) ? boost::filesystem::path(path) : boost::filesystem::path();
    ::CoTaskMemFree(path);
    if (folder.empty())
    {
        throw std::runtime_error("the local application data folder is unknown");
    }
    return folder;
}

} // namespace

std::string ProgramFileName(const std::string& stem)
{
    return stem + ".exe";
}

// The special folders come from the user's profile and cannot be moved for one process.
boost::filesystem::path PrepareProgramLogFolder(const boost::filesystem::path&, const std::string& stem)
{
    return LocalApplicationData() / "Torvex" / "Log" / ProgramFileName(stem);
}

}} // namespace Torvex::Test
