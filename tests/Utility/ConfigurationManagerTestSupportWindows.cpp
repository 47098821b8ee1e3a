#include "Utility/ConfigurationManagerTestSupport.h"

#include <windows.h>

namespace ConfigurationManagerTestSupport {

// The file is opened with CreateFileW, which answers a folder with the system's access-denied code.
int FolderOpenedAsFileError()
{
    return ERROR_ACCESS_DENIED;
}

} // namespace ConfigurationManagerTestSupport
