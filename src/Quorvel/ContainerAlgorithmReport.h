#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace Torvex {

// Lists the algorithms a PKCS#12 container uses (its MAC, each encrypted part, each shrouded key
// bag) and what FIPS mode says of each, so that an operator learns why a file is refused.
// Parts encrypted with the password are looked into only when the password opens them, and only
// as far as the verdict opened them: up to the first algorithm FIPS mode does not allow.
class ContainerAlgorithmReport
{
public:
    enum class Verdict
    {
        Allowed,
        Refused,
        Unsupported,
        // Under FIPS 140-3: used, but with parameters that clear the module's approval indicator.
        NotApproved,
    };

    struct Entry
    {
        std::string use;        // "MAC", "certificate bag encryption", ...
        std::string algorithm;  // e.g. "PBES2 (AES-256-CBC, PBKDF2 with hmacWithSHA256)"
        Verdict verdict;
        std::string unapproved = {};  // for NotApproved: which parameters, and why
    };

    // `password` is UTF-8; null when the password is not known, or when the verdict did not get
    // past the MAC (a wrong password, too much key derivation): then nothing is decrypted.
    static std::vector<Entry> Make(const std::uint8_t* der, std::size_t size, const std::string* password);

    // "<use>: <algorithm>: allowed in FIPS mode" and the like, one line an entry.
    static std::string Format(const std::vector<Entry>& entries);
};

} // namespace Torvex
