#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace Torvex {

// Lists the algorithms a PKCS#12 container uses (its MAC, each encrypted part, each shrouded key
// bag) and what FIPS mode says of each, so that an operator learns why a file is refused.
// Parts encrypted with the password are looked into only when the password opens them.
class ContainerAlgorithmReport
{
public:
    enum class Verdict
    {
        Allowed,
        Refused,
        Unsupported,
    };

    struct Entry
    {
        std::string use;        // "MAC", "certificate bag encryption", ...
        std::string algorithm;  // e.g. "PBES2 (AES-256-CBC, PBKDF2 with hmacWithSHA256)"
        Verdict verdict;
    };

    // `password` is UTF-8; null when the password is not known.
    static std::vector<Entry> Make(const std::uint8_t* der, std::size_t size, const std::string* password);

    // "<use>: <algorithm>: allowed in FIPS mode" and the like, one line an entry.
    static std::string Format(const std::vector<Entry>& entries);
};

} // namespace Torvex
