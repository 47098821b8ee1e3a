#pragma once

#include <boost/filesystem/path.hpp>

#include <string>

namespace Torvex { namespace Vorn {

// Writes the stored TLS certificate settings that TlsCertificateManager reads: the certificate
// file, its password protected for this machine with the configured entropy, and the
// storage-format version "2", under HKEY_LOCAL_MACHINE\Software\Torvex. Other keys and values
// of the store stay as they are.
class VornTlsCertificateSettingsWriter
{
public:
    // The password must be ASCII without a zero byte, as the reader accepts it; otherwise
    // FormatException. A machine key that cannot be used: CryptographicException with the
    // reason as its message. Store failures: RegistryException or FilesystemException.
    static void Write(const boost::filesystem::path& certificateFile, const std::string& password);
};

}} // namespace Torvex::Vorn
