#pragma once

namespace Torvex { namespace Crypto {

// The module whose refusals FIPS mode reproduces.
enum class FipsStandard
{
    // The FIPS 140-2 module of OpenSSL 1.0.2: the designed answer.
    Fips1402,
    // OpenSSL 3.4 or later whose only algorithm provider is its FIPS provider (with the base
    // provider for encodings, default properties fips=yes).
    Fips1403,
};

}} // namespace Torvex::Crypto
