#pragma once

#include "Pkcs12/Judgement.h"
#include "Tls/TlsReadiness.h"
#include "Quorvel/FailureReason.h"

#include <string>
#include <vector>

namespace Torvex { namespace Quorvel {

// The answer of "quorvel -json": one JSON object on one line,
//   {"file": ..., "result": 0, "resultText": "...", "reason": ..., "reasonConcerns": ...,
//    "algorithms": [{"use": ..., "algorithm": ..., "verdict": ..., "allowedInFipsMode": ...}]}
// An algorithm whose verdict is "notApproved" (FIPS 140-3: used, but its parameters clear the
// module's approval indicator) also has "notApprovedBecause".
// "file" is the certificate file (null when none was named or stored), "reason" and
// "reasonConcerns" the text and file of the failure reason (null when there is none),
// "algorithms" is present only with -explain: the judgements of the reading, as its listing
// shows them. Bytes that are not UTF-8 (in a file name) become
// U+FFFD, so the output is always valid JSON; the exact bytes of such a name are then given in
// Base64 as well, under "fileBytes" and "reasonConcernsBytes" (absent for UTF-8 names). Control
// characters, C1 controls included, appear only as "\u" escapes.
// With -tls, "tls": {"ready": ..., "tls12": ..., "tls13": ..., "daysUntilExpiry": ... (null without
// a readable notAfter), "checks": [{"check": "chain", "title": ..., "outcome": "pass" | "fail" |
// "tls1.3-only", "found": ..., "reason": ... (failing checks), "concerns": ... (a name from a
// certificate, when the reason refers to one)}]}.
class JsonVerdict
{
public:
    static std::string Make(const std::string& file, int result, const std::string& resultText,
                            const FailureReason& reason, const std::vector<Pkcs12::Judgement>* algorithms,
                            const Tls::TlsReadiness* tls = nullptr);
};

}} // namespace Torvex::Quorvel
