#pragma once

namespace Torvex { namespace Crypto {

// What an algorithm protects when FIPS mode checks it; a refusal names it.
enum class FipsAlgorithmUse
{
    Mac = 1,
    CertificateBagEncryption = 2,
    KeyBagEncryption = 3,
    SignatureDigest = 4,
    PrivateKey = 5,
    // A certificate's public key, which the module must load as well.
    Certificate = 6,
};

// "MAC", "certificate bag encryption", ...
const char* GetFipsAlgorithmUseText(FipsAlgorithmUse use);

}} // namespace Torvex::Crypto
