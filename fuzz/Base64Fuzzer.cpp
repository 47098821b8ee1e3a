// Decodes hostile Base64 text; what decodes must be the canonical encoding of its bytes.

#include "FuzzSupport.h"

#include "Utility/Base64.h"
#include "Utility/FormatException.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

using namespace Torvex;
using namespace Torvex::Utility;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    try
    {
        const SimpleBuffer bytes = Base64Decode(text);
        Fuzz::Require(bytes.Size() <= size / 4 * 3, "more bytes decoded than the text can hold");
        Fuzz::Require(Base64Encode(ConstBufferDescriptor{bytes.Data(), bytes.Size()}) == text,
                      "decoded text is not the canonical encoding of its bytes");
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
