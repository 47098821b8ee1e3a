#include "Core/OutsideText.h"

#include <cstddef>
#include <cstdint>

namespace Torvex { namespace Core {

namespace {

const char* const HexDigits = "0123456789ABCDEF";

// The length of the valid UTF-8 sequence at `at`, with its code point; 0 when the byte there
// does not start one.
std::size_t DecodeAt(const std::string& text, std::size_t at, std::uint32_t& codePoint)
{
    const auto byte = [&text](std::size_t index) { return static_cast<unsigned char>(text[index]); };
    const unsigned char lead = byte(at);
    if (lead < 0x80)
    {
        codePoint = lead;
        return 1;
    }
    std::size_t length = 0;
    std::uint32_t minimum = 0;
    if (lead >= 0xC2 && lead <= 0xDF)
    {
        length = 2;
        codePoint = lead & 0x1Fu;
        minimum = 0x80;
    }
    else if (lead >= 0xE0 && lead <= 0xEF)
    {
        length = 3;
        codePoint = lead & 0x0Fu;
        minimum = 0x800;
    }
    else if (lead >= 0xF0 && lead <= 0xF4)
    {
        length = 4;
        codePoint = lead & 0x07u;
        minimum = 0x10000;
    }
    else
    {
        return 0;
    }
    if (text.size() - at < length)
    {
        return 0;
    }
    for (std::size_t i = 1; i < length; ++i)
    {
        const unsigned char next = byte(at + i);
        if ((next & 0xC0) != 0x80)
        {
            return 0;
        }
        codePoint = (codePoint << 6) | (next & 0x3Fu);
    }
    if (codePoint < minimum || codePoint > 0x10FFFF || (codePoint >= 0xD800 && codePoint <= 0xDFFF))
    {
        return 0;
    }
    return length;
}

struct CodePointRange
{
    std::uint32_t first;
    std::uint32_t last;
};

// Characters that show as nothing or as something else, so that two different names print alike:
// the format characters (general category Cf: zero-width spaces and joiners, direction marks,
// the byte order mark, the soft hyphen, tags, ...) and the other default-ignorable ones (fillers,
// variation selectors, the combining grapheme joiner). In code point order.
const CodePointRange Invisible[] = {
    {0x00AD, 0x00AD},   {0x034F, 0x034F},   {0x0600, 0x0605},   {0x061C, 0x061C},   {0x06DD, 0x06DD},
    {0x070F, 0x070F},   {0x0890, 0x0891},   {0x08E2, 0x08E2},   {0x115F, 0x1160},   {0x17B4, 0x17B5},
    {0x180B, 0x180F},   {0x200B, 0x200F},   {0x2060, 0x2065},   {0x206A, 0x206F},   {0x3164, 0x3164},
    {0xFE00, 0xFE0F},   {0xFEFF, 0xFEFF},   {0xFFA0, 0xFFA0},   {0xFFF0, 0xFFFB},   {0x110BD, 0x110BD},
    {0x110CD, 0x110CD}, {0x13430, 0x1343F}, {0x1BCA0, 0x1BCA3}, {0x1D173, 0x1D17A}, {0xE0000, 0xE0FFF},
};

bool IsInvisible(std::uint32_t codePoint)
{
    for (const CodePointRange& range : Invisible)
    {
        if (codePoint < range.first)
        {
            return false;
        }
        if (codePoint <= range.last)
        {
            return true;
        }
    }
    return false;
}

// Characters outside C0 that a terminal obeys, that break a line or that hide: C1 controls, DEL,
// the line and paragraph separators, the bidirectional controls that reorder what follows them,
// and the invisible characters above.
bool IsHiddenControl(std::uint32_t codePoint)
{
    return codePoint == 0x7F || (codePoint >= 0x80 && codePoint <= 0x9F) || codePoint == 0x2028 ||
           codePoint == 0x2029 || (codePoint >= 0x202A && codePoint <= 0x202E) ||
           (codePoint >= 0x2066 && codePoint <= 0x2069) || IsInvisible(codePoint);
}

void AppendByteEscape(std::string& out, unsigned char byte)
{
    out += "\\x";
    out += HexDigits[byte >> 4];
    out += HexDigits[byte & 0x0F];
}

// "\uNNNN"; a character beyond U+FFFF as its UTF-16 surrogate pair, as JSON writes it.
void AppendUnicodeEscape(std::string& out, std::uint32_t codePoint, bool lowerCase)
{
    if (codePoint > 0xFFFF)
    {
        AppendUnicodeEscape(out, 0xD800 + ((codePoint - 0x10000) >> 10), lowerCase);
        AppendUnicodeEscape(out, 0xDC00 + ((codePoint - 0x10000) & 0x3FF), lowerCase);
        return;
    }
    out += "\\u";
    for (int shift = 12; shift >= 0; shift -= 4)
    {
        const char digit = HexDigits[(codePoint >> shift) & 0x0F];
        out += lowerCase && digit >= 'A' ? static_cast<char>(digit - 'A' + 'a') : digit;
    }
}

bool IsHexDigit(char c)
{
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f');
}

// Whether the text at `at` reads as an escape's body: "x" and two hex digits, or "u" and four.
bool ReadsAsEscapeBody(const std::string& text, std::size_t at)
{
    const std::size_t digits = at < text.size() && text[at] == 'x' ? 2 : at < text.size() && text[at] == 'u' ? 4 : 0;
    if (digits == 0 || text.size() - at - 1 < digits)
    {
        return false;
    }
    for (std::size_t i = 1; i <= digits; ++i)
    {
        if (!IsHexDigit(text[at + i]))
        {
            return false;
        }
    }
    return true;
}

std::string EscapeLine(const std::string& text)
{
    std::string out;
    out.reserve(text.size());
    std::string piece;
    for (std::size_t at = 0; at < text.size();)
    {
        piece.clear();
        std::uint32_t codePoint = 0;
        const std::size_t length = DecodeAt(text, at, codePoint);
        if (length == 0)
        {
            AppendByteEscape(piece, static_cast<unsigned char>(text[at]));
            out += piece;
            ++at;
            continue;
        }
        // A backslash is itself only where what follows could not be read as an escape, so that
        // "C:\Users\site.pfx" and "\\server\share" read as they are and the bytes still come back.
        if (codePoint < 0x20 || codePoint == 0x7F || (codePoint == '\\' && ReadsAsEscapeBody(text, at + 1)))
        {
            AppendByteEscape(piece, static_cast<unsigned char>(codePoint));
        }
        else if (IsHiddenControl(codePoint))
        {
            AppendUnicodeEscape(piece, codePoint, false);
        }
        else
        {
            piece.assign(text, at, length);
        }
        out += piece;
        at += length;
    }
    return out;
}

} // namespace

std::string OutsideText::ForConsole(const std::string& text)
{
    return EscapeLine(text);
}

std::string OutsideText::ForLog(const std::string& text)
{
    return EscapeLine(text);
}

std::string OutsideText::ForJson(const std::string& document)
{
    std::string out;
    out.reserve(document.size());
    for (std::size_t at = 0; at < document.size();)
    {
        std::uint32_t codePoint = 0;
        const std::size_t length = DecodeAt(document, at, codePoint);
        if (length == 0)
        {
            AppendUnicodeEscape(out, 0xFFFD, true);
            ++at;
            continue;
        }
        if (IsHiddenControl(codePoint))
        {
            AppendUnicodeEscape(out, codePoint, true);
        }
        else
        {
            out.append(document, at, length);
        }
        at += length;
    }
    return out;
}

bool OutsideText::IsUtf8(const std::string& text)
{
    for (std::size_t at = 0; at < text.size();)
    {
        std::uint32_t codePoint = 0;
        const std::size_t length = DecodeAt(text, at, codePoint);
        if (length == 0)
        {
            return false;
        }
        at += length;
    }
    return true;
}

}} // namespace Torvex::Core
