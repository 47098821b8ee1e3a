// Reads hostile PKCS#12 containers under the FIPS 140-3 policy and checks that the answer, its
// reason and the listing agree: the judgement the answer rests on is in the listing, as refused
// for "not compliant", and the listing's text has one line a listed judgement.
//
// Input: one byte with the password's length, the password (UTF-8), then the container's DER.
#include "FuzzInput.h"
#include "FuzzSupport.h"
#include "Pkcs12/FipsPolicy.h"
#include "Pkcs12/Pkcs12ContainerReader.h"
#include "Core/StringConversion.h"

#include <openssl/err.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>

using namespace Torvex;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    Fuzz::FuzzInput input(data, size);
    const std::wstring password = Core::Utf8ToWide(input.TakeShortString());
    const unsigned long queuedBefore = ERR_peek_last_error();
    const Pkcs12::Pkcs12Reading reading =
        Pkcs12::Pkcs12ContainerReader::Read(Core::ConstBufferDescriptor{input.Data(), input.Size()}, password,
                                            Pkcs12::FipsPolicy::For(Crypto::FipsStandard::Fips1403));
    Fuzz::Require(ERR_peek_last_error() == queuedBefore, "the reading left errors queued");
    const bool compliant = reading.outcome == Pkcs12::Pkcs12Reading::Outcome::Compliant;
    Fuzz::Require(compliant == reading.reason.empty(), "a reason without a failure, or a failure without one");
    if (reading.outcome == Pkcs12::Pkcs12Reading::Outcome::NotCompliant)
    {
        Fuzz::Require(reading.decidingJudgement < reading.listing.size() &&
                          reading.listing[reading.decidingJudgement].verdict == Pkcs12::Judgement::Verdict::Refused,
                      "not compliant without a refusal in the listing");
    }
    const std::string text = reading.ListingText();
    const auto listed = static_cast<std::size_t>(std::count_if(
        reading.listing.begin(), reading.listing.end(), [](const Pkcs12::Judgement& judgement) { return judgement.listed; }));
    Fuzz::Require(static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n')) == listed,
                  "the listing's text does not have one line a listed judgement");
    ERR_clear_error();
    return 0;
}
