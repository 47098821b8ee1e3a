// Lists the algorithms of hostile PKCS#12 containers, as the explanation of a refusal does, in
// FIPS mode.
//
// Input: one byte whose lowest bit says whether the password is known, one byte with the
// password's length, the password, then the container's DER.

#include "FuzzInput.h"
#include "FuzzSupport.h"

#include "Quorvel/ContainerAlgorithmReport.h"
#include "Utility/Security/FipsMode.h"

#include <openssl/err.h>

#include <cstddef>
#include <cstdint>
#include <string>

using namespace Torvex;
using namespace Torvex::Utility::Security;

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    Fuzz::Require(FipsMode::Enable(), "FIPS mode does not switch on");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    Fuzz::FuzzInput input(data, size);
    const bool passwordKnown = (input.TakeByte() & 1) != 0;
    const std::string password = input.TakeShortString();
    const unsigned long queuedBefore = ERR_peek_last_error();
    const auto entries = ContainerAlgorithmReport::Make(input.Data(), input.Size(), passwordKnown ? &password : nullptr);
    Fuzz::Require(ERR_peek_last_error() == queuedBefore, "the listing left errors queued");
    const std::string text = ContainerAlgorithmReport::Format(entries);
    std::size_t lines = 0;
    for (const char c : text)
    {
        lines += c == '\n' ? 1 : 0;
    }
    Fuzz::Require(lines == entries.size(), "the listing's text does not have one line an entry");
    ERR_clear_error();
    return 0;
}
