#pragma once

#include <string>

namespace Torvex { namespace Core {

// Windows reads some names as devices wherever they appear: "COM1", "aux.txt" or
// "C:\certs\nul" open the serial line, the auxiliary device or the null device, not a file, and
// an open or a read of a serial line can wait forever. Paths in the device namespace ("\\.\...")
// name devices as well, except where they go on into a file system ("\\.\C:\dir\file.pfx" is that
// file, as "\\?\C:\dir\file.pfx" is). Plain text rules, so that they hold (and are tested) on
// every platform, and one reading for the files read and the files written.
class WindowsDeviceName
{
public:
    // True when the last element of `path` (after the last "\" or "/", or after a drive "C:") is a reserved
    // device name, alone or followed by an extension, a ":" or trailing spaces, in any case:
    // CON, PRN, AUX, NUL, COM0-COM9, LPT0-LPT9 (also with the superscript digits 1, 2 and 3),
    // CONIN$ and CONOUT$ (also after "\\?\" or "\\.\"); or when `path` is in the device namespace
    // "\\.\" or "//./" and does not go on with a drive and a separator ("X:\") or "UNC\": a volume
    // ("\\.\C:"), a disk, a pipe, a port.
    static bool Names(const std::wstring& path);
};

}} // namespace Torvex::Core
