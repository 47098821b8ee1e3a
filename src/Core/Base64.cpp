/*
 * Converts between bytes and Base64 text, three bytes to four characters. Decoding makes a buffer
 * for the largest possible result, fills it group by group and then shortens it to the bytes
 * obtained; malformed text leaves by an exception, so the caller gets no partial result. Encoding
 * handles full groups of three bytes first and pads what is left over.
 */
#include "Core/Base64.h"

#include "Core/FormatException.h"

#include <array>
#include <cstring>

namespace Torvex { namespace Core {

namespace {

// The value that padding maps to, distinct from every data value 0 to 63.
constexpr int PaddingValue = 64;
constexpr int InvalidValue = -1;

constexpr char StandardAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

int Base64CharValue(char c, bool urlSafe)
{
    if (c >= 'A' && c <= 'Z')
    {
        return c - 'A';
    }
    if (c >= 'a' && c <= 'z')
    {
        return c - 'a' + 26;
    }
    if (c >= '0' && c <= '9')
    {
        return c - '0' + 52;
    }
    if (c == '=')
    {
        return PaddingValue;
    }
    // One pair of characters stands for 62 and 63, - and _ when urlSafe, + and / otherwise; the
    // other pair is invalid.
    if (c == (urlSafe ? '-' : '+'))
    {
        return 62;
    }
    if (c == (urlSafe ? '_' : '/'))
    {
        return 63;
    }
    return InvalidValue;
}

// Decodes exactly 4 characters; returns 1 to 3 bytes.
std::uint64_t Base64DecodeGroup(const char* group, unsigned char* out, bool urlSafe)
{
    std::uint32_t bits = 0;
    std::uint64_t padding = 0;
    for (int i = 0; i < 4; ++i)
    {
        const int value = Base64CharValue(group[i], urlSafe);
        if (value == InvalidValue)
        {
            throw FormatException(TORVEX_THROW_LOCATION);
        }
        if (value == PaddingValue)
        {
            ++padding;
            // Padding shifts in six zero bits, so the data bits end up where a full group has
            // them: TWE= gives 0x4D6100 with one padding character, hence the two bytes 4D 61.
            bits <<= 6;
            continue;
        }
        if (padding != 0)
        {
            // Data after padding inside the group.
            throw FormatException(TORVEX_THROW_LOCATION);
        }
        bits = (bits << 6) | static_cast<std::uint32_t>(value);
    }
    // Three padding characters leave a single data character, whose six bits cannot fill a byte.
    if (padding > 2)
    {
        throw FormatException(TORVEX_THROW_LOCATION);
    }
    const std::uint64_t count = 3 - padding;
    out[0] = static_cast<unsigned char>(bits >> 16);
    if (count > 1)
    {
        out[1] = static_cast<unsigned char>(bits >> 8);
    }
    if (count > 2)
    {
        out[2] = static_cast<unsigned char>(bits);
    }
    return count;
}

// Decodes `length` characters into at most `capacity` bytes; returns the byte count.
std::uint64_t InternalBase64Decode(const char* text, std::uint64_t length, unsigned char* out,
                                   std::uint64_t capacity, bool urlSafe)
{
    if (length % 4 != 0)
    {
        throw FormatException(TORVEX_THROW_LOCATION);
    }
    std::uint64_t total = 0;
    for (std::uint64_t position = 0; position < length; position += 4)
    {
        std::uint64_t count = 0;
        if (capacity >= 3)
        {
            count = Base64DecodeGroup(text + position, out, urlSafe);
        }
        else
        {
            // With room for fewer than three bytes the group is decoded aside, as it may still
            // yield one or two that fit.
            std::array<unsigned char, 3> scratch{};
            count = Base64DecodeGroup(text + position, scratch.data(), urlSafe);
            if (count > capacity)
            {
                throw FormatException(TORVEX_THROW_LOCATION);
            }
            std::memcpy(out, scratch.data(), static_cast<std::size_t>(count));
        }
        out += count;
        capacity -= count;
        total += count;
        // The last group may be short, so it leaves before the check below; in TQ==TWFu the first
        // group gives one byte and another follows, which is refused.
        if (position + 4 == length)
        {
            break;
        }
        if (count < 3)
        {
            // Padding is only allowed in the last group.
            throw FormatException(TORVEX_THROW_LOCATION);
        }
    }
    return total;
}

} // namespace

SimpleBuffer Base64Decode(const std::string& text)
{
    const std::uint64_t length = text.size();
    // Three bytes for each group is the most the text can hold: 8 characters get 6 bytes, and
    // padding lowers the final size.
    SimpleBuffer buffer((length + 3) / 4 * 3);
    buffer.SetSize(InternalBase64Decode(text.data(), length, buffer.Data(), buffer.Size(), false));
    return buffer;
}

std::string Base64Encode(const ConstBufferDescriptor& bytes)
{
    std::string text;
    text.reserve(static_cast<std::size_t>((bytes.size + 2) / 3 * 4));
    std::uint64_t i = 0;
    for (; i + 3 <= bytes.size; i += 3)
    {
        // The bytes 4D 61 6E become 0x4D616E, whose six-bit parts 19, 22, 5 and 46 give TWFu.
        const std::uint32_t bits = (std::uint32_t{bytes.data[i]} << 16) | (std::uint32_t{bytes.data[i + 1]} << 8)
            | std::uint32_t{bytes.data[i + 2]};
        text += StandardAlphabet[(bits >> 18) & 0x3F];
        text += StandardAlphabet[(bits >> 12) & 0x3F];
        text += StandardAlphabet[(bits >> 6) & 0x3F];
        text += StandardAlphabet[bits & 0x3F];
    }
    const std::uint64_t rest = bytes.size - i;
    if (rest != 0)
    {
        // One or two bytes are left, and the missing ones count as zero: 4D alone gives the parts
        // 19 and 16, then two padding characters, so TQ==.
        std::uint32_t bits = std::uint32_t{bytes.data[i]} << 16;
        if (rest == 2)
        {
            bits |= std::uint32_t{bytes.data[i + 1]} << 8;
        }
        text += StandardAlphabet[(bits >> 18) & 0x3F];
        text += StandardAlphabet[(bits >> 12) & 0x3F];
        text += rest == 2 ? StandardAlphabet[(bits >> 6) & 0x3F] : '=';
        text += '=';
    }
    return text;
}

}} // namespace Torvex::Core
