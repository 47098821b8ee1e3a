#pragma once

namespace Torvex { namespace Pkcs12 {

// How a password-based scheme turns the password into a key.
enum class KeyDerivation
{
    // PKCS#12's own derivation (RFC 7292, appendix B): the classic MAC and the PKCS#12 PBE schemes.
    Pkcs12Kdf,
    // PKCS#5 v1.5's PBKDF1: the pbeWith<digest>And<cipher> schemes.
    Pbkdf1,
    Pbkdf2,
    Scrypt,
    // Anything else, named by the identifier's NID (or not known at all).
    Other,
};

// A password-based encryption scheme whose digest and cipher its identifier fixes.
struct PbeScheme
{
    int scheme;
    KeyDerivation derivation;
    int digest;
    int cipher;
};

// The schemes of PKCS#12 and of PKCS#5 v1.5: the one list of them.
class PbeSchemeTable
{
public:
    // The scheme with that identifier; NULL for any other identifier (PBES2 among them).
    static const PbeScheme* Find(int schemeNid);
};

}} // namespace Torvex::Pkcs12
