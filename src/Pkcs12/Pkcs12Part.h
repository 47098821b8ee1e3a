#pragma once

#include "Crypto/OpenSslPointer.h"

namespace Torvex { namespace Pkcs12 {

// One part of a container's authenticated safe, as a reading that keeps everything found it: its
// bags in file order, decrypted when the part was encrypted. Shrouded key bags in it (nested ones
// too) are as they were; the reading holds their keys (Pkcs12Contents::shroudedKeys).
struct Pkcs12Part
{
    bool encrypted = false;
    Crypto::detail::OpenSslSafeBagStackPointer bags;
};

}} // namespace Torvex::Pkcs12
