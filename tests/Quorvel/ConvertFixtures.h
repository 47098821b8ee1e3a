#pragma once

#include "Crypto/Pkcs12Fixtures.h"

#include <functional>
#include <ostream>
#include <string>
#include <vector>

// The files /convert is tried on, on both platforms: each refused scheme of the end-to-end table
// and a named file with a chain, all under one password.
namespace ConvertFixtures {

// Inline, so that it is set before the test sources' own tables that copy it.
inline const std::string Password = "Convert-Passw0rd";

// A layout under Password with the issuer in the chain.
Pkcs12Fixtures::ContainerLayout Layout(Pkcs12Fixtures::Protection key, Pkcs12Fixtures::Protection certificates,
                                       int macDigest);

// The way "openssl pkcs12 -export -name" writes a file: a friendly name and a local key id on the
// key's bag and the certificate's, the issuer without attributes; RC2-40 certificates.
Pkcs12Fixtures::Bytes NamedLegacyContainer();

struct RefusedCase
{
    const char* name;
    std::function<Pkcs12Fixtures::Bytes()> make;
    const char* refusal;  // the reason /validate gives for the original
};

void PrintTo(const RefusedCase& refusedCase, std::ostream* stream);

// The copy holds the original's certificates, key and attributes, each part written as /convert
// writes it (PBES2, AES-256-CBC, PBKDF2-HMAC-SHA-256), and the MAC described as `mac`.
void ExpectConvertedCopy(const Pkcs12Fixtures::Bytes& original, const Pkcs12Fixtures::Bytes& copy,
                         const std::string& mac);

// The first is RC2-40 certificates under a triple-DES key bag and a SHA-1 MAC.
extern const std::vector<RefusedCase> RefusedCases;

// Files that hold more than the modules read: several keys, each with the certificates that
// carry its local key id, CRL, secret and unknown bags, nested safe contents, Windows' attributes,
// attributes of unknown types and shapes, names outside the BMP; under Password.
struct CarriedCase
{
    const char* name;
    std::function<Pkcs12Fixtures::Bytes()> make;
};

void PrintTo(const CarriedCase& carriedCase, std::ostream* stream);

extern const std::vector<CarriedCase> CarriedCases;

// A file whose third part is enveloped data (encrypted to the leaf's public key, not with the
// password), which a copy cannot carry.
Pkcs12Fixtures::Bytes ContainerWithEnvelopedPart();

// The copy holds the original's parts in their order, each with its bags in their order: the same
// bag types (a key in the clear becomes a shrouded key bag), the same keys and the same other
// bags, with attributes equal DER for DER; every encryption is the one /convert writes.
void ExpectCarriedBagByBag(const Pkcs12Fixtures::Bytes& original, const Pkcs12Fixtures::Bytes& copy);

} // namespace ConvertFixtures
