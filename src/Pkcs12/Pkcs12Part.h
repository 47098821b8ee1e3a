#pragma once

#include "Utility/Security/OpenSslPointer.h"

namespace Torvex { namespace Pkcs12 {

// One part of a container's authenticated safe, as a reading that keeps everything found it: its
// bags in file order, decrypted when the part was encrypted. Shrouded key bags in it (nested ones
// too) are as they were; the reading holds their keys (Pkcs12Contents::shroudedKeys).
struct Pkcs12Part
{
    bool encrypted = false;
    Utility::Security::detail::OpenSslSafeBagStackPointer bags;
};

}} // namespace Torvex::Pkcs12
