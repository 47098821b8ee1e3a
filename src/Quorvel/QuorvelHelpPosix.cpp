#include "Quorvel/QuorvelHelp.h"

namespace Torvex {

std::string QuorvelHelp::FilesAndEnvironment()
{
    return "Files and environment:\n"
           "  log            $XDG_DATA_HOME/Torvex/Log/quorvel/quorvel-<UTC start time>.log\n"
           "                 (XDG_DATA_HOME defaults to ~/.local/share); errors with the OpenSSL texts\n"
           "  settings store $TORVEX_REGISTRY_DIR/HKEY_LOCAL_MACHINE.reg, key\n"
           "                 HKEY_LOCAL_MACHINE\\Software\\Torvex, values NUVCertFile, NUVCertPass and\n"
           "                 NUVToolVer (TORVEX_REGISTRY_DIR defaults to /etc/torvex/registry)\n"
           "  machine key    $TORVEX_MACHINE_KEY (default /etc/torvex/machine.key; mode 0600)\n"
           "  configuration  $TORVEX_CONFIG (default /etc/torvex/torvex.conf), one Key=Value a line\n";
}

} // namespace Torvex
