/*
 * Puts the judgements of a reading into words: phrases for people, short names for JSON, and a
 * listing with one line for each judgement marked as listed. The functions only read the value, so
 * they can be called in any order.
 */
#include "Pkcs12/Pkcs12Reading.h"

namespace Torvex { namespace Pkcs12 {

std::string Pkcs12Reading::VerdictText(const Judgement& judgement)
{
    switch (judgement.verdict)
    {
    case Judgement::Verdict::Allowed:
        return "allowed in FIPS mode";
    case Judgement::Verdict::NotApproved:
        return "allowed in FIPS mode, not approved (" + judgement.why + ")";
    case Judgement::Verdict::Refused:
        return "refused in FIPS mode";
    case Judgement::Verdict::Unsupported:
    case Judgement::Verdict::Unopenable:
        // Both verdicts leave the switch and share the text after it, which also covers a value
        // outside the enumeration.
        break;
    }
    return "not supported in FIPS mode";
}

const char* Pkcs12Reading::VerdictName(const Judgement& judgement)
{
    switch (judgement.verdict)
    {
    case Judgement::Verdict::Allowed:
        return "allowed";
    case Judgement::Verdict::NotApproved:
        return "notApproved";
    case Judgement::Verdict::Refused:
        return "refused";
    case Judgement::Verdict::Unsupported:
    case Judgement::Verdict::Unopenable:
        break;
    }
    return "unsupported";
}

std::string Pkcs12Reading::ListingText() const
{
    std::string text;
    for (const Judgement& judgement : listing)
    {
        // Unlisted judgements are skipped here but stay in `listing`, so decidingJudgement remains
        // a valid index into it.
        if (judgement.listed)
        {
            text += std::string(Crypto::GetFipsAlgorithmUseText(judgement.use)) + ": " + judgement.algorithm +
                    ": " + VerdictText(judgement) + "\n";
        }
    }
    return text;
}

}} // namespace Torvex::Pkcs12
