#pragma once

#include <string>

namespace Torvex { namespace Tls {

// What a TLS server in FIPS mode needs of its key and certificates, one check each, in the order
// they are listed.
enum class TlsCheck
{
    ServerKey,            // the key can make the server's handshake signature
    KeyMatch,             // the private key belongs to the leaf certificate
    Validity,             // the leaf is valid at the given time
    KeyUsage,             // keyUsage lets the key serve
    ExtendedKeyUsage,     // extendedKeyUsage names a TLS server
    SignatureStrength,    // the chain's signature digests and issuer keys
    Chain,                // the file holds the chain from the leaf to a self-signed certificate
};

// A check's answer for the protocol versions the standard's server speaks.
enum class TlsCheckOutcome
{
    Pass,
    Fail,
    // Only a TLS 1.3 handshake completes: a client limited to TLS 1.2 is refused. A failing
    // outcome, since the server cannot choose its clients.
    Tls13Only,
};

// One check as made: what was found and, when it fails, why.
struct TlsCheckResult
{
    TlsCheck check;
    TlsCheckOutcome outcome;
    // Our own words, safe to print: what the check looked at ("RSA, 2048 bits").
    std::string found;
    // Our own words, safe to print; empty when the check passes.
    std::string reason;
    // Text from a certificate that the reason refers to (the distinguished name of a missing
    // issuer, for example), exactly as it is: the caller escapes it for its sink. Often empty.
    std::string outsideName;

    bool Passed() const
    {
        return outcome == TlsCheckOutcome::Pass;
    }
};

// A stable name for JSON and tests ("server-key").
const char* TlsCheckId(TlsCheck check);
// What the check asks, in operator words, for a listing ("the key can sign a TLS handshake").
const char* TlsCheckTitle(TlsCheck check);
// "pass", "fail" or "tls1.3-only".
const char* TlsCheckOutcomeId(TlsCheckOutcome outcome);

}} // namespace Torvex::Tls
