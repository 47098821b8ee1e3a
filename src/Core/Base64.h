#pragma once

#include "Core/SimpleBuffer.h"

#include <string>

namespace Torvex { namespace Core {

// Strict RFC 4648 decoding with the standard alphabet ("+", "/", "=" padding). Anything but the
// canonical layout throws FormatException: a length that is not a multiple of 4, a character
// outside the alphabet (white space and line breaks included), padding that is not at the very
// end, or three or four padding characters in a group.
SimpleBuffer Base64Decode(const std::string& text);

// The standard alphabet with padding; the inverse of Base64Decode.
std::string Base64Encode(const ConstBufferDescriptor& bytes);

}} // namespace Torvex::Core
