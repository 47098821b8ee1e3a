#pragma once

#include "Pkcs12/Judgement.h"
#include "Pkcs12/Pkcs12Contents.h"

#include <cstdint>
#include <string>
#include <vector>

namespace Torvex { namespace Pkcs12 {

// What one reading of a PKCS#12 file found: the answer, its reason, every judgement the reading
// made in the order it made them (the -explain listing) and, when it opened, what it holds. The
// program prints, logs and writes JSON from this value alone.
struct Pkcs12Reading
{
    enum class Outcome
    {
        // Opened; every algorithm allowed.
        Compliant = 0,
        // The policy refuses something the file needs (and, where the standard asks, the file
        // opens otherwise).
        NotCompliant = 1,
        // It did not open: not PKCS#12, a wrong password, a damaged part, an algorithm nobody
        // knows, too much work.
        NotValidated = 2,
    };

    Outcome outcome = Outcome::NotValidated;
    // The operator's words for a failure (empty when compliant): "FIPS mode refuses RC2-40-CBC
    // (certificate bag encryption); see -explain", "wrong password, or the file is damaged ...".
    std::string reason;
    std::vector<Judgement> listing;
    // The judgement the answer rests on when one does (a refusal, an unknown algorithm), else
    // none: an index into `listing`.
    static constexpr std::size_t NoJudgement = static_cast<std::size_t>(-1);
    std::size_t decidingJudgement = NoJudgement;
    Pkcs12Contents contents;
    // The answer rests on a file that opened but holds no private key or no certificate.
    bool incomplete = false;
    // The key-derivation rounds done.
    std::uint64_t work = 0;

    // "<use>: <algorithm>: allowed in FIPS mode" and the like, a line a listed judgement.
    std::string ListingText() const;
    // A judgement's verdict in the listing's words ("allowed in FIPS mode", "refused in FIPS
    // mode", ...), and in JSON's ("allowed", "refused", "unsupported", "notApproved").
    static std::string VerdictText(const Judgement& judgement);
    static const char* VerdictName(const Judgement& judgement);
};

}} // namespace Torvex::Pkcs12
