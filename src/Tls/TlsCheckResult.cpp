/*
 * Maps checks and outcomes to fixed C strings: short ids for programs and a phrase for listings.
 * The switches have no default case, so a compiler that warns about unhandled enumerators points
 * at a newly added one; a value outside the enumeration reaches the return after the switch. The
 * strings are literals, so callers must not free them.
 */
#include "Tls/TlsCheckResult.h"

namespace Torvex { namespace Tls {

const char* TlsCheckId(TlsCheck check)
{
    switch (check)
    {
    case TlsCheck::ServerKey:
        return "server-key";
    case TlsCheck::KeyMatch:
        return "key-match";
    case TlsCheck::Validity:
        return "validity";
    case TlsCheck::KeyUsage:
        return "key-usage";
    case TlsCheck::ExtendedKeyUsage:
        return "extended-key-usage";
    case TlsCheck::SignatureStrength:
        return "signature-strength";
    case TlsCheck::Chain:
        return "chain";
    }
    return "unknown";
}

const char* TlsCheckTitle(TlsCheck check)
{
    switch (check)
    {
    case TlsCheck::ServerKey:
        return "the key can sign a TLS server handshake";
    case TlsCheck::KeyMatch:
        return "the private key belongs to the certificate";
    case TlsCheck::Validity:
        return "the certificate is valid now";
    case TlsCheck::KeyUsage:
        return "keyUsage allows a TLS server";
    case TlsCheck::ExtendedKeyUsage:
        return "extendedKeyUsage allows a TLS server";
    case TlsCheck::SignatureStrength:
        return "signature digests and issuer keys are strong enough for the client";
    case TlsCheck::Chain:
        return "the file holds the chain up to a self-signed certificate";
    }
    return "unknown check";
}

// Tls13Only has an id of its own although Passed() is false for it, so output can tell it from a
// plain failure.
const char* TlsCheckOutcomeId(TlsCheckOutcome outcome)
{
    switch (outcome)
    {
    case TlsCheckOutcome::Pass:
        return "pass";
    case TlsCheckOutcome::Fail:
        return "fail";
    case TlsCheckOutcome::Tls13Only:
        return "tls1.3-only";
    }
    return "unknown";
}

}} // namespace Torvex::Tls
