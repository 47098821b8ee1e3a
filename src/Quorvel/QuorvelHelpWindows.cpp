#include "Quorvel/QuorvelHelp.h"

namespace Torvex {

std::string QuorvelHelp::FilesAndEnvironment()
{
    return "Files and environment:\n"
           "  log            %LOCALAPPDATA%\\Torvex\\Log\\quorvel.exe\\quorvel.exe-<UTC start time>.log;\n"
           "                 errors with the OpenSSL texts\n"
           "  settings store HKEY_LOCAL_MACHINE\\Software\\Torvex, values NUVCertFile, NUVCertPass and\n"
           "                 NUVToolVer (not read by this build yet: /validate-existing finds no settings)\n"
           "  configuration  %TORVEX_CONFIG% (default \\etc\\torvex\\torvex.conf on the current drive),\n"
           "                 one Key=Value a line\n";
}

} // namespace Torvex
