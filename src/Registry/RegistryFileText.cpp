/*
 * Splits a store file's bytes into decoded lines and turns text back into the file's encoding.
 * Decode() picks the encoding from the byte order mark, then records for each line its offset, its
 * full length and its text without the line break. The lines follow one another without gaps after
 * the mark, so mark and lines together cover the whole file. Encode() relies on the encoding that
 * Decode() found.
 */
#include "Registry/RegistryFileText.h"

#include "Core/StringConversion.h"

namespace Torvex { namespace Registry {

namespace {

std::uint16_t UnitAt(const std::uint8_t* data, std::size_t offset)
{
    return static_cast<std::uint16_t>(data[offset] | (data[offset + 1] << 8));
}

} // namespace

bool RegistryFileText::Decode(Core::ConstBufferDescriptor bytes)
{
    lines_.clear();
    error_.clear();
    const std::uint8_t* data = bytes.data;
    const auto size = static_cast<std::size_t>(bytes.size);

    // Bytes per step of the scan: 1 for UTF-8, 2 for UTF-16.
    std::size_t unit = 1;
    if (size >= 2 && data[0] == 0xFF && data[1] == 0xFE)
    {
        encoding_ = Encoding::Utf16Le;
        markLength_ = 2;
        unit = 2;
        // UnitAt reads two bytes at a time, so an odd size would make the last read run past the
        // end.
        if (size % 2 != 0)
        {
            error_ = "a UTF-16 file must have an even number of bytes";
            return false;
        }
    }
    else if (size >= 2 && data[0] == 0xFE && data[1] == 0xFF)
    {
        error_ = "big-endian UTF-16 is not supported; save the file as UTF-16LE or UTF-8";
        return false;
    }
    else
    {
        encoding_ = Encoding::Utf8;
        markLength_ = (size >= 3 && data[0] == 0xEF && data[1] == 0xBB && data[2] == 0xBF) ? 3 : 0;
    }

    std::size_t start = markLength_;
    endsWithLineBreak_ = false;
    while (start < size)
    {
        std::size_t end = start;
        bool lineBreak = false;
        while (end < size)
        {
            const bool isLineFeed = unit == 2 ? UnitAt(data, end) == 0x0A : data[end] == 0x0A;
            // Stepped before the break, so `end` includes the line feed. The UTF-8 line "A\r\n"
            // has length 3 and the text "A".
            end += unit;
            if (isLineFeed)
            {
                lineBreak = true;
                break;
            }
        }
        std::size_t textEnd = lineBreak ? end - unit : end;
        bool carriageReturn = false;
        // An empty line has no character before its break; without this test the look back would
        // hit the previous line's bytes.
        if (textEnd > start)
        {
            carriageReturn = unit == 2 ? UnitAt(data, textEnd - 2) == 0x0D : data[textEnd - 1] == 0x0D;
            if (carriageReturn)
            {
                textEnd -= unit;
            }
        }
        // The first line alone decides which break new lines get, even in a file with mixed
        // breaks.
        if (lines_.empty())
        {
            lineBreak_ = (lineBreak && carriageReturn) ? L"\r\n" : L"\n";
        }

        Line line{start, end - start, std::wstring()};
        if (unit == 2)
        {
            std::vector<std::uint16_t> units;
            units.reserve((textEnd - start) / 2);
            for (std::size_t i = start; i < textEnd; i += 2)
            {
                units.push_back(UnitAt(data, i));
            }
            line.text = FromUtf16(units.data(), units.size());
        }
        else
        {
            line.text = Core::Utf8ToWide(
                std::string(reinterpret_cast<const char*>(data + start), textEnd - start));
        }
        lines_.push_back(std::move(line));
        endsWithLineBreak_ = lineBreak;
        start = end;
    }
    return true;
}

std::vector<std::uint8_t> RegistryFileText::Encode(const std::wstring& text) const
{
    std::vector<std::uint8_t> out;
    if (encoding_ == Encoding::Utf16Le)
    {
        AppendUtf16Le(text, out);
    }
    else
    {
        const std::string utf8 = Core::WideToUtf8(text);
        out.assign(utf8.begin(), utf8.end());
    }
    return out;
}

void RegistryFileText::AppendUtf16Le(const std::wstring& text, std::vector<std::uint8_t>& out)
{
    const auto appendUnit = [&out](std::uint32_t value) {
        out.push_back(static_cast<std::uint8_t>(value & 0xFF));
        out.push_back(static_cast<std::uint8_t>((value >> 8) & 0xFF));
    };
    for (const wchar_t c : text)
    {
        auto code = static_cast<std::uint32_t>(c);
        // Above this limit the arithmetic below would leave the high surrogate range: 0x110000
        // would give 0xDC00, a low surrogate.
        if (code > 0x10FFFF)
        {
            code = 0xFFFD;
        }
        if (code >= 0x10000)
        {
            // U+1F600 leaves 0xF600, which gives the units D83D and DE00, written as 3D D8 00 DE.
            code -= 0x10000;
            appendUnit(0xD800 + (code >> 10));
            appendUnit(0xDC00 + (code & 0x3FF));
        }
        else
        {
            // Surrogate units pass through unchanged, which keeps pairs whole where wchar_t has 16
            // bits.
            appendUnit(code);
        }
    }
}

std::wstring RegistryFileText::FromUtf16(const std::uint16_t* units, std::size_t count)
{
    std::wstring text;
    text.reserve(count);
    for (std::size_t i = 0; i < count; ++i)
    {
        const std::uint32_t unit = units[i];
        // A 16-bit wchar_t holds UTF-16 itself: a pair stays two units there.
        if (sizeof(wchar_t) >= 4 && unit >= 0xD800 && unit <= 0xDBFF && i + 1 < count && units[i + 1] >= 0xDC00 &&
            units[i + 1] <= 0xDFFF)
        {
            // The increment consumes the second unit of the pair; the test of i + 1 against
            // `count` keeps it in range. D83D and DE00 give 0x10000 + 0xF400 + 0x200 = 0x1F600.
            const std::uint32_t low = units[++i];
            text += static_cast<wchar_t>(0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00));
        }
        else
        {
            text += static_cast<wchar_t>(unit);
        }
    }
    return text;
}

}} // namespace Torvex::Registry
