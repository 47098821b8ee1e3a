#include "Framework/ConfigurationManagerTestSupport.h"

#include <windows.h>
#include <knownfolders.h>
#include <shlobj.h>

#include <stdexcept>

namespace ConfigurationManagerTestSupport {

// The file is opened with CreateFileW, which answers a folder with the system's access-denied code.
int FolderOpenedAsFileError()
{
    return ERROR_ACCESS_DENIED;
}

// Where an administrator expects a program's machine-wide settings: %ProgramData%\Torvex.
boost::filesystem::path BuiltInConfigurationFile()
{
    PWSTR folder = nullptr;
    const HRESULT result = ::SHGetKnownFolderPath(FOLDERID_ProgramData, 0, nullptr, &folder);
    const boost::filesystem::path programData = SUCCEEDED(result) ? boost::filesystem::path(folder) : boost::filesystem::path();
    ::CoTaskMemFree(folder);
    if (programData.empty())
    {
        throw std::runtime_error("the ProgramData folder is unknown");
    }
    return programData / L"Torvex" / L"torvex.conf";
}

} // namespace ConfigurationManagerTestSupport
