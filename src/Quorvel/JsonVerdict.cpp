/*
 * Builds the JSON answer as a document in memory and serialises it once, at the end. Texts go in
 * raw; bytes that are not UTF-8 are replaced and control characters escaped in that last step, so
 * SetName has to save the exact bytes of a file name beforehand. The two pointer arguments decide
 * the shape: a null one leaves its section out, whereas an empty list of algorithms still gives an
 * empty array.
 */
#include "Quorvel/JsonVerdict.h"

#include "Pkcs12/Pkcs12Reading.h"
#include "Core/Base64.h"
#include "Core/OutsideText.h"

#include <nlohmann/json.hpp>

namespace Torvex { namespace Quorvel {

namespace {

nlohmann::json TextOrNull(const std::string& text)
{
    return text.empty() ? nlohmann::json(nullptr) : nlohmann::json(text);
}

// A name from outside under `key`: its text (bytes that are not UTF-8 become U+FFFD when the
// document is written) and, only when it is not UTF-8, its exact bytes in Base64 under
// `key` + "Bytes", so that the very file can still be named.
void SetName(nlohmann::json& answer, const std::string& key, const std::string& name, bool present)
{
    // An empty name becomes null even when `present` is true, so a reason that concerns no file
    // needs no special case.
    answer[key] = present ? TextOrNull(name) : nlohmann::json(nullptr);
    if (present && !Core::OutsideText::IsUtf8(name))
    {
        answer[key + "Bytes"] = Core::Base64Encode(
            Core::ConstBufferDescriptor{reinterpret_cast<const std::uint8_t*>(name.data()), name.size()});
    }
}

} // namespace

std::string JsonVerdict::Make(const std::string& file, int result, const std::string& resultText,
                              const FailureReason& reason, const std::vector<Pkcs12::Judgement>* algorithms,
                              const Tls::TlsReadiness* tls)
{
    nlohmann::json answer;
    SetName(answer, "file", file, true);
    answer["result"] = result;
    answer["resultText"] = resultText;
    answer["reason"] = TextOrNull(reason.Text());
    SetName(answer, "reasonConcerns", reason.File(), !reason.Empty());
    if (algorithms != nullptr)
    {
        nlohmann::json list = nlohmann::json::array();
        for (const Pkcs12::Judgement& judgement : *algorithms)
        {
            // Judgements not marked as listed are skipped, so the array can be shorter than the
            // vector behind it.
            if (!judgement.listed)
            {
                continue;
            }
            // nlohmann::json makes an object of this list because each inner element is a pair
            // that starts with a string; one element of another form would turn the whole into an
            // array.
            nlohmann::json item = {{"use", Crypto::GetFipsAlgorithmUseText(judgement.use)},
                                   {"algorithm", judgement.algorithm},
                                   {"verdict", Pkcs12::Pkcs12Reading::VerdictName(judgement)},
                                   {"allowedInFipsMode", judgement.LetsThrough()}};
            if (judgement.verdict == Pkcs12::Judgement::Verdict::NotApproved)
            {
                item["notApprovedBecause"] = judgement.why;
            }
            list.push_back(item);
        }
        answer["algorithms"] = list;
    }
    if (tls != nullptr)
    {
        nlohmann::json checks = nlohmann::json::array();
        for (const Tls::TlsCheckResult& check : tls->Checks())
        {
            nlohmann::json item = {{"check", Tls::TlsCheckId(check.check)},
                                   {"title", Tls::TlsCheckTitle(check.check)},
                                   {"outcome", Tls::TlsCheckOutcomeId(check.outcome)},
                                   {"found", check.found}};
            if (!check.reason.empty())
            {
                item["reason"] = check.reason;
            }
            if (!check.outsideName.empty())
            {
                item["concerns"] = check.outsideName;
            }
            checks.push_back(item);
        }
        const std::optional<long> days = tls->DaysUntilExpiry();
        // The test is on the optional, not on its number: 0 days is written as 0, and null is left
        // for an unknown expiry.
        answer["tls"] = {{"ready", tls->Ready()},
                         {"tls12", tls->CompletesTls12()},
                         {"tls13", tls->CompletesTls13()},
                         {"daysUntilExpiry", days ? nlohmann::json(*days) : nlohmann::json(nullptr)},
                         {"checks", checks}};
    }
    // The serialiser escapes the C0 controls; the C1 controls and their kin are escaped after it.
    return Core::OutsideText::ForJson(answer.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace)) +
           "\n";
}

}} // namespace Torvex::Quorvel
