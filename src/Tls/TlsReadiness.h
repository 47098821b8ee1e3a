#pragma once

#include "Tls/TlsCheckResult.h"
#include "Crypto/FipsStandard.h"

#include <openssl/evp.h>
#include <openssl/x509.h>

#include <chrono>
#include <optional>
#include <vector>

namespace Torvex { namespace Tls {

// Whether a TLS server in FIPS mode of a standard can serve with a key and the certificates a
// file holds, and whether a FIPS-mode client of the same standard that trusts the top
// certificate of that chain accepts them. Every check is made once, here; the verdict, the
// failing findings and any listing read the same results.
//
// What it cannot know: the client's own trust store and policy beyond the standard's defaults,
// and the protocol versions the product restricts itself to.
class TlsReadiness
{
public:
    // key: the private key; leaf: its certificate; others: the file's other certificates in
    // file order (may be null). All are borrowed and not kept. now: the time the validity is
    // judged at.
    static TlsReadiness Judge(EVP_PKEY* key, X509* leaf, const STACK_OF(X509)* others,
                              Crypto::FipsStandard standard,
                              std::chrono::system_clock::time_point now);

    Crypto::FipsStandard Standard() const
    {
        return standard_;
    }

    // Every check, one each, in the order of TlsCheck.
    const std::vector<TlsCheckResult>& Checks() const
    {
        return checks_;
    }

    // The checks that fail (outcome Fail or Tls13Only), in the same order.
    std::vector<TlsCheckResult> Findings() const;

    // Every check passes: the server serves every client of the standard's protocol versions.
    bool Ready() const;

    // Whether a TLS 1.2 (or 1.3) handshake completes. FIPS 140-2 (OpenSSL 1.0.2) has no TLS 1.3.
    bool CompletesTls12() const;
    bool CompletesTls13() const;

    // Whole days from now until the leaf's notAfter, rounded down (negative once it has
    // expired); empty without a leaf or a readable notAfter.
    std::optional<long> DaysUntilExpiry() const
    {
        return daysUntilExpiry_;
    }

private:
    TlsReadiness(Crypto::FipsStandard standard, std::vector<TlsCheckResult> checks,
                 std::optional<long> daysUntilExpiry);

    Crypto::FipsStandard standard_;
    std::vector<TlsCheckResult> checks_;
    std::optional<long> daysUntilExpiry_;
};

}} // namespace Torvex::Tls
