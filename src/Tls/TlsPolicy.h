#pragma once

#include "Tls/TlsKeyFacts.h"
#include "Crypto/FipsStandard.h"

namespace Torvex { namespace Tls {

// What a TLS server in FIPS mode of one standard and a FIPS-mode client of the same standard
// accept, as tables with the reason beside each entry. Each function answers nullptr when the
// thing is accepted, else the reason in operator words.
//   FIPS 140-2: OpenSSL 1.0.2 with its FIPS module, TLS 1.2 (1.0.2 has no TLS 1.3).
//   FIPS 140-3: OpenSSL 3.5 with its FIPS provider and default settings (security level 2),
//               TLS 1.2 and 1.3.
class TlsPolicy
{
public:
    explicit TlsPolicy(Crypto::FipsStandard standard);

    Crypto::FipsStandard Standard() const
    {
        return standard_;
    }

    bool SpeaksTls13() const;

    // The server's own key, for its handshake signature.
    const char* RefuseServerKey(const TlsKeyFacts& key) const;

    // The key of a certificate that signed another one in the chain, as the client sees it.
    const char* RefuseIssuerKey(const TlsKeyFacts& key) const;

    // A certificate's signature, by its digest's NID, or for EdDSA (no separate digest) by the
    // key type's NID.
    const char* RefuseSignature(int digestOrEdDsa) const;

    // A keyUsage without digitalSignature for a key of this kind: why a TLS 1.2 handshake fails
    // with it (nullptr when it does not).
    const char* Tls12NeedsDigitalSignature(TlsKeyKind kind) const;

    // Whether a certificate counts as its own issuer only when a keyUsage, if present, allows
    // keyCertSign.
    bool SelfSignedNeedsCertificateSigning() const;

private:
    Crypto::FipsStandard standard_;
};

}} // namespace Torvex::Tls
