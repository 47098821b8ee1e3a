/*
 * Turns a FipsAlgorithmUse into the fixed words that refusal messages put after the algorithm's
 * name; the strings are literals and need no freeing.
 */
#include "Crypto/FipsAlgorithmUse.h"

namespace Torvex { namespace Crypto {

const char* GetFipsAlgorithmUseText(FipsAlgorithmUse use)
{
    switch (use)
    {
    case FipsAlgorithmUse::Mac:
        return "MAC";
    case FipsAlgorithmUse::CertificateBagEncryption:
        return "certificate bag encryption";
    case FipsAlgorithmUse::KeyBagEncryption:
        return "key bag encryption";
    case FipsAlgorithmUse::SignatureDigest:
        return "signature digest";
    case FipsAlgorithmUse::PrivateKey:
        return "private key";
    case FipsAlgorithmUse::Certificate:
        return "certificate";
    }
    // Reached only by values outside the enumeration, such as a cast 0.
    return "unknown use";
}

}} // namespace Torvex::Crypto
