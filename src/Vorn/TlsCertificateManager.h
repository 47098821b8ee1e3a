#pragma once

#include "Core/WipedString.h"

#include "Pkcs12/IX509CertificateAndPrivateKey.h"

#include <boost/shared_ptr.hpp>

#include <cstdint>
#include <string>

namespace Torvex { namespace Vorn {

class IVornTlsCertificateFileLoader;
class IVornTlsCertificateRegistryValues;

// Turns the stored TLS certificate settings into an opened certificate container.
class TlsCertificateManager
{
public:
    TlsCertificateManager() = delete;

    // Reads the settings and opens the certificate with the unprotected password. An empty
    // pointer when no certificate file is configured. A storage-format version other than "2"
    // (a plain-text password) throws PlainTextPasswordException; other failures come from the
    // settings, the configuration, the conversions, Base64 decoding, DecryptString, the loader
    // and the container.
    static boost::shared_ptr<Pkcs12::IX509CertificateAndPrivateKey> GetTlsCertificate(
        IVornTlsCertificateRegistryValues* values, IVornTlsCertificateFileLoader* loader);

    // The unprotected bytes of Base64 text of a machine-bound protected blob; empty text gives
    // an empty result. Malformed Base64: FormatException. Refused by the platform:
    // CryptographicException with generic code 22.
    static Core::WipedString DecryptString(std::string protectedText, const unsigned char* entropy,
                                     std::uint64_t entropyLength);
};

}} // namespace Torvex::Vorn
