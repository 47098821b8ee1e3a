#pragma once

namespace Torvex { namespace Utility { namespace Security {

// What an algorithm protects when FIPS mode checks it; a refusal names it.
enum class FipsAlgorithmUse
{
    Mac = 1,
    CertificateBagEncryption = 2,
    KeyBagEncryption = 3,
    SignatureDigest = 4,
    PrivateKey = 5,
};

// "MAC", "certificate bag encryption", ...
const char* GetFipsAlgorithmUseText(FipsAlgorithmUse use);

}}} // namespace Torvex::Utility::Security
