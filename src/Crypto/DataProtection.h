#pragma once

#include "Core/SimpleBuffer.h"
#include "Core/WipedString.h"

#include <cstdint>
#include <string>
#include <vector>

namespace Torvex { namespace Crypto {

// The platform's data protection with the contract of CryptProtectData/CryptUnprotectData:
// bytes go in with optional entropy, and come back only on the same machine with the same
// entropy (no entropy and empty entropy are the same). Only machine-bound protection exists, so
// the flags must hold FlagLocalMachine.
class DataProtection
{
public:
    static constexpr unsigned long FlagUiForbidden = 0x1;
    static constexpr unsigned long FlagLocalMachine = 0x4;

    // The plain bytes of a blob made by Protect. False when the platform refuses (another
    // machine key, other entropy, a damaged or short blob, a missing or unsafe key file); the
    // reason is logged and returned in `reason`, which never holds any of the data.
    static bool Unprotect(Core::ConstBufferDescriptor blob, const Core::ConstBufferDescriptor* entropy, unsigned long flags,
                          Core::WipedString& plain, std::string& reason);

    // A blob of the plain bytes for Unprotect. False, with the reason logged and returned, when
    // the machine key cannot be used.
    static bool Protect(Core::ConstBufferDescriptor plain, const Core::ConstBufferDescriptor* entropy, unsigned long flags,
                        std::vector<std::uint8_t>& blob, std::string& reason);
};

}} // namespace Torvex::Crypto
