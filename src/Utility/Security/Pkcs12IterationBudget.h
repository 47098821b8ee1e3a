#pragma once

#include <openssl/pkcs12.h>
#include <openssl/x509.h>

#include <cstdint>
#include <string>

namespace Torvex { namespace Utility { namespace Security {

// The key-derivation work that one PKCS#12 file may ask for: the sum of the iteration counts of
// its MAC and of every encrypted part and key bag, charged before the first key is derived, so
// that a small file cannot keep the tools busy for minutes or for ever (a count of 2^31-1 takes
// hours). Real files ask for far less: OpenSSL 3 writes 2048 iterations for the MAC and for each
// part, Windows 2000 to 10,000, Java's keytool 10,000, tools that follow today's advice for
// PBKDF2 600,000; three uses at 600,000 are 1.8 million. The default limit of 10 million leaves
// room for five times that and takes seconds at most. The setting SettingKey (a whole number)
// raises it for a trusted file that needs more; a value below the default changes nothing, and
// the setting is only looked at when a file goes beyond the default, so that real files never
// depend on the configuration.
//
// An iteration count below 1 or above 2^31-1 is no count that OpenSSL can use; it is refused the
// same way, before anything is derived.
class Pkcs12IterationBudget
{
public:
    static constexpr std::uint64_t DefaultLimit = 10000000;
    static const char* const SettingKey;

    // Charges the MAC, every encrypted part and every key bag outside the encrypted parts:
    // everything that can be seen before a key is derived. Throws KeyDerivationLimitException
    // when the sum goes beyond the limit.
    void ChargeVisible(PKCS12* container);
    // Charges the key bags of a part that has just been decrypted, before any of them is.
    void ChargeBags(const STACK_OF(PKCS12_SAFEBAG)* bags);

    // Charges work that the caller found itself (a PBMAC1 key derivation's count).
    void Charge(std::uint64_t iterations, const std::string& use);

    std::uint64_t Total() const { return total_; }

    // The iteration count that a password-based encryption algorithm declares (PKCS#12 and
    // PKCS#5 v1.5 schemes, PBES2 with PBKDF2 or scrypt, whose cost counts as N*r*p); 0 for what
    // derives nothing from a password or cannot be decoded (the policy or OpenSSL refuses it
    // later). Throws KeyDerivationLimitException for a count that is no count.
    static std::uint64_t Iterations(const X509_ALGOR* algorithm, const std::string& use);

private:
    void ChargeBag(const PKCS12_SAFEBAG* bag);

    std::uint64_t total_ = 0;
    std::uint64_t limit_ = 0;  // looked up once the default is exceeded
};

}}} // namespace Torvex::Utility::Security
