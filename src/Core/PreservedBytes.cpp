/*
 * Carries narrow text through wide strings and back. Text that survives a UTF-8 round trip takes
 * the ordinary conversion, and other text is mapped byte by byte. Both ways back share one
 * routine, which turns the mapped characters into bytes and leaves the runs between them to the
 * chosen converter.
 */
#include "Core/PreservedBytes.h"

#include "Core/StringConversion.h"

#include <algorithm>

namespace Torvex { namespace Core {

namespace {

constexpr wchar_t FirstKept = 0xDC80;
constexpr wchar_t LastKept = 0xDCFF;

bool IsKeptByte(wchar_t c)
{
    return c >= FirstKept && c <= LastKept;
}

bool IsUtf8(const std::string& bytes)
{
    // The codec replaces invalid sequences, so a round trip changes exactly the invalid texts.
    return WideToUtf8(Utf8ToWide(bytes)) == bytes;
}

// The text with its kept bytes restored and every other run converted by `convert`.
template <class Convert>
std::string Restore(const std::wstring& text, Convert convert)
{
    if (std::none_of(text.begin(), text.end(), IsKeptByte))
    {
        return convert(text);
    }
    std::string bytes;
    std::wstring run;
    for (const wchar_t c : text)
    {
        if (!IsKeptByte(c))
        {
            run += c;
            continue;
        }
        // The pending run goes out first to keep the order. It is empty when two kept bytes
        // adjoin, so the converters must accept that.
        bytes += convert(run);
        run.clear();
        // 0xDCE9 - 0xDC80 + 0x80 gives back the byte 0xE9.
        bytes += static_cast<char>(c - FirstKept + 0x80);
    }
    bytes += convert(run);
    return bytes;
}

} // namespace

std::wstring PreservedBytes::ToWide(const std::string& bytes)
{
    if (IsUtf8(bytes))
    {
        return NarrowToWide(bytes);
    }
    std::wstring text;
    text.reserve(bytes.size());
    for (const char c : bytes)
    {
        const auto byte = static_cast<unsigned char>(c);
        // One invalid byte brings the whole text here, so valid multi-byte sequences in it are
        // split into bytes too.
        text += byte < 0x80 ? static_cast<wchar_t>(byte) : static_cast<wchar_t>(FirstKept + (byte - 0x80));
    }
    return text;
}

std::string PreservedBytes::ToNarrow(const std::wstring& text)
{
    return Restore(text, [](const std::wstring& run) { return run.empty() ? std::string() : WideToNarrow(run); });
}

std::string PreservedBytes::ToUtf8(const std::wstring& text)
{
    return Restore(text, [](const std::wstring& run) { return run.empty() ? std::string() : WideToUtf8(run); });
}

}} // namespace Torvex::Core
