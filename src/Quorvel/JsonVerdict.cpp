#include "Quorvel/JsonVerdict.h"

#include <nlohmann/json.hpp>

namespace Torvex {

namespace {

nlohmann::json TextOrNull(const std::string& text)
{
    return text.empty() ? nlohmann::json(nullptr) : nlohmann::json(text);
}

const char* VerdictName(ContainerAlgorithmReport::Verdict verdict)
{
    switch (verdict)
    {
    case ContainerAlgorithmReport::Verdict::Allowed: return "allowed";
    case ContainerAlgorithmReport::Verdict::Refused: return "refused";
    case ContainerAlgorithmReport::Verdict::Unsupported: return "unsupported";
    }
    return "unsupported";
}

} // namespace

std::string JsonVerdict::Make(const std::string& file, int result, const std::string& resultText,
                              const FailureReason& reason, const std::vector<ContainerAlgorithmReport::Entry>* algorithms)
{
    nlohmann::json answer;
    answer["file"] = TextOrNull(file);
    answer["result"] = result;
    answer["resultText"] = resultText;
    answer["reason"] = TextOrNull(reason.Text());
    answer["reasonConcerns"] = reason.Empty() ? nlohmann::json(nullptr) : TextOrNull(reason.File());
    if (algorithms != nullptr)
    {
        nlohmann::json list = nlohmann::json::array();
        for (const ContainerAlgorithmReport::Entry& entry : *algorithms)
        {
            list.push_back({{"use", entry.use},
                            {"algorithm", entry.algorithm},
                            {"verdict", VerdictName(entry.verdict)},
                            {"allowedInFipsMode", entry.verdict == ContainerAlgorithmReport::Verdict::Allowed}});
        }
        answer["algorithms"] = list;
    }
    return answer.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) + "\n";
}

} // namespace Torvex
