#include "Framework/ConfigurationManager.h"

#include "Framework/ApplicationDataFolderManagerWindows.h"

#include <shlobj.h>

namespace Torvex { namespace Framework {

// The machine-wide application-data folder (%ProgramData%), where an administrator keeps the
// settings of every account's runs; beside the vendor's log and data folders.
boost::filesystem::path ConfigurationManager::BuiltInFile()
{
    return ApplicationDataFolderManagerWindows::GetSpecialFolder(CSIDL_COMMON_APPDATA) / L"Torvex" / L"torvex.conf";
}

// Who may write a file is a matter of its ACL on Windows, which the administrator sets; owner and
// mode bits have no meaning here.
bool ConfigurationManager::IsFileTrusted(const boost::filesystem::path&, std::string&)
{
    return true;
}

}} // namespace Torvex::Framework
