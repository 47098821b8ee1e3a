#pragma once

#include <cstdint>
#include <string>

namespace Torvex { namespace Pkcs12 {

// The key-derivation work one PKCS#12 file may cause, charged right before each derivation that
// is actually made (a password form tried on the MAC, an encrypted part, a key bag), in rounds of
// SHA-256 (ProtectionAlgorithm::Work: iterations times the blocks derived, a round of SHA-512
// counting twice and of SHA-3 four times), so that a small file cannot keep the tool busy for
// minutes or for ever (a count of 2^31-1 takes hours).
//
// Real files ask for far less: OpenSSL 3 writes 2048 iterations for the MAC and each part, Windows
// 2000 to 10,000, Java's keytool 10,000, tools that follow today's advice for PBKDF2 600,000 (one
// or two blocks each); our own copies three times 100,000; OpenSSL 3.5's command line with
// "-iter 3000000" 9 million. The default of 10 million takes a few seconds at most on a current
// machine, whatever the digest. The setting SettingKey (a whole number) raises it for a trusted
// file that needs more; a value below the default changes nothing, and the setting is only looked
// at when a file goes beyond the default, so that real files never depend on it.
class KeyDerivationBudget
{
public:
    static constexpr std::uint64_t DefaultLimit = 10000000;
    static const char* const SettingKey;

    // Charges `work` for `use` ("MAC", "key bag encryption"); false, with the reason, when the sum
    // goes beyond the limit. Nothing is charged then: the derivation must not be made.
    bool Charge(std::uint64_t work, const std::string& use, std::string& reason);

    std::uint64_t Total() const { return total_; }

private:
    std::uint64_t total_ = 0;
    std::uint64_t limit_ = 0;  // looked up once the default is exceeded
};

}} // namespace Torvex::Pkcs12
