// Decodes hostile Base64 text; what decodes must be the canonical encoding of its bytes.

#include "FuzzSupport.h"

#include "Core/Base64.h"
#include "Core/FormatException.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

using namespace Torvex;
using namespace Torvex::Core;

namespace {

int AlphabetValue(char c)
{
    const char* const alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    return static_cast<int>(std::strchr(alphabet, c) - alphabet);
}

// Equal texts, or texts that differ only in the bits of the last character before the padding
// that carry no data (which the decoder does not insist be zero).
bool SameExceptUnusedBits(const std::string& text, const std::string& canonical)
{
    if (text == canonical)
    {
        return true;
    }
    const std::size_t padding = text.size() - text.find_last_not_of('=') - 1;
    if (text.size() != canonical.size() || (padding != 1 && padding != 2))
    {
        return false;
    }
    const std::size_t last = text.size() - padding - 1;
    const int unusedBits = padding == 1 ? 2 : 4;
    return text.compare(0, last, canonical, 0, last) == 0
        && AlphabetValue(text[last]) >> unusedBits == AlphabetValue(canonical[last]) >> unusedBits;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    try
    {
        const SimpleBuffer bytes = Base64Decode(text);
        Fuzz::Require(bytes.Size() <= size / 4 * 3, "more bytes decoded than the text can hold");
        Fuzz::Require(SameExceptUnusedBits(text, Base64Encode(ConstBufferDescriptor{bytes.Data(), bytes.Size()})),
                      "decoded text is not the encoding of its bytes");
    }
    catch (const FormatException&)
    {
        // Not canonical Base64.
    }

    // Any bytes survive a round trip.
    const std::string encoded = Base64Encode(ConstBufferDescriptor{data, size});
    const SimpleBuffer decoded = Base64Decode(encoded);
    Fuzz::Require(decoded.Size() == size && (size == 0 || std::memcmp(decoded.Data(), data, size) == 0),
                  "bytes change through encoding and decoding");
    return 0;
}
