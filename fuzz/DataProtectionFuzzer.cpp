// Unprotects hostile data-protection blobs under a fixed machine key (machine.key in the data
// folder, made by make-seeds.sh together with blobs protected under it).
//
// Input: one byte with the entropy's length, the entropy, then the blob.

#include "FuzzInput.h"
#include "FuzzSupport.h"

#include "Crypto/DataProtection.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

using namespace Torvex;
using namespace Torvex::Core;
using namespace Torvex::Crypto;

namespace {

constexpr unsigned long Flags = DataProtection::FlagUiForbidden | DataProtection::FlagLocalMachine;

ConstBufferDescriptor View(const std::string& text)
{
    return ConstBufferDescriptor{reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    const boost::filesystem::path key = Fuzz::DataFolder() / "machine.key";
    static_cast<void>(Fuzz::ReadDataFile(key));
    ::setenv("TORVEX_MACHINE_KEY", key.c_str(), 1);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    Fuzz::FuzzInput input(data, size);
    const std::string entropy = input.TakeShortString();
    const std::string blob = input.TakeRest();
    const ConstBufferDescriptor entropyView = View(entropy);

    WipedString plain;
    std::string reason;
    if (!DataProtection::Unprotect(View(blob), &entropyView, Flags, plain, reason))
    {
        Fuzz::Require(plain.Empty() && !reason.empty(), "a refusal without a reason or with data");
        return 0;
    }
    Fuzz::Require(plain.Size() + 33 == blob.size(), "the plain data's length does not match the blob");

    // What opened protects again and opens to the same bytes.
    std::vector<std::uint8_t> again;
    Fuzz::Require(DataProtection::Protect(View(plain.Get()), &entropyView, Flags, again, reason),
                  "protecting again fails");
    WipedString plainAgain;
    Fuzz::Require(DataProtection::Unprotect(ConstBufferDescriptor{again.data(), again.size()}, &entropyView, Flags,
                                            plainAgain, reason)
                      && plainAgain == plain,
                  "data does not survive protecting again");
    return 0;
}
