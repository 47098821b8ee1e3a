/*
 * Implements the two platform conversion calls with a UTF-8 codec written out here and the C
 * library's locale functions. Each call checks its arguments, turns the source length into a size
 * and picks a decoder or encoder, which pushes units one by one into a Sink. The same pass either
 * measures or writes, depending on whether the Sink has a target, and Sink::Result turns the
 * outcome into the return value. The choice of codec follows the current locale, so a measuring
 * call and the writing call after it agree only while the locale stays the same.
 */
#include "Core/StringConversion.h"
#include "Core/StringConversionPlatform.h"

#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstring>
#include <cwchar>

#include <langinfo.h>

namespace Torvex { namespace Core { namespace Platform {

namespace {

constexpr char32_t Replacement = 0xFFFD;

// Writes units into a bounded target, or only counts them when there is no target.
template <class Unit>
class Sink
{
public:
    Sink(Unit* target, int capacity) : target_(target), capacity_(capacity) {}

    void Put(Unit unit)
    {
        if (target_ != nullptr)
        {
            // count_ stays at capacity_ once this is reached, so later units are refused too and
            // nothing is written past the end. With a capacity of 2, the third Put sets overflow_.
            if (count_ >= capacity_)
            {
                overflow_ = true;
                return;
            }
            target_[count_] = unit;
        }
        if (count_ == INT_MAX)
        {
            overflow_ = true;
            return;
        }
        ++count_;
    }

    // An overflowed run returns 0, not a partial count, and the error tells a full buffer from a
    // count beyond INT_MAX. Without overflow `error` is left untouched, so an empty source of
    // length 0 returns 0 with no error set.
    int Result(int& error) const
    {
        if (overflow_)
        {
            error = target_ != nullptr ? ENOBUFS : EOVERFLOW;
            return 0;
        }
        return count_;
    }

private:
    Unit* target_;
    int capacity_;
    int count_ = 0;
    bool overflow_ = false;
};

std::size_t SourceSize(const char* source, int length)
{
    // The extra 1 takes in the terminator: "ab" with a length of -1 gives 3.
    return length < 0 ? std::strlen(source) + 1 : static_cast<std::size_t>(length);
}

std::size_t SourceSize(const wchar_t* source, int length)
{
    return length < 0 ? std::wcslen(source) + 1 : static_cast<std::size_t>(length);
}

// Decodes UTF-8; each maximal invalid subsequence becomes one U+FFFD (Unicode's recommended
// practice, which is also what the Windows converter does).
void DecodeUtf8(const unsigned char* text, std::size_t size, Sink<wchar_t>& sink)
{
    std::size_t i = 0;
    while (i < size)
    {
        const unsigned char lead = text[i];
        if (lead < 0x80)
        {
            sink.Put(static_cast<wchar_t>(lead));
            ++i;
            continue;
        }
        int trailing = 0;
        char32_t value = 0;
        // The range allowed for the first trailing byte. Some leads narrow it below; later
        // trailing bytes take the full 80 to BF.
        unsigned char low = 0x80;
        unsigned char high = 0xBF;
        if (lead >= 0xC2 && lead <= 0xDF)
        {
            trailing = 1;
            value = lead & 0x1Fu;
        }
        else if (lead >= 0xE0 && lead <= 0xEF)
        {
            trailing = 2;
            value = lead & 0x0Fu;
            // E0 followed by a byte below A0 would spell a value under 0x800, which fits in two
            // bytes. Such overlong forms are invalid, and the 0x90 limit after F0 excludes them
            // for values under 0x10000.
            if (lead == 0xE0) low = 0xA0;
            if (lead == 0xED) high = 0x9F;  // no surrogates
        }
        else if (lead >= 0xF0 && lead <= 0xF4)
        {
            trailing = 3;
            value = lead & 0x07u;
            if (lead == 0xF0) low = 0x90;
            if (lead == 0xF4) high = 0x8F;  // nothing above U+10FFFF
        }
        else
        {
            // Lands here for a stray trailing byte (80 to BF), for C0 and C1, which could only
            // start overlong forms, and for F5 to FF.
            sink.Put(static_cast<wchar_t>(Replacement));
            ++i;
            continue;
        }
        std::size_t j = i + 1;
        bool valid = true;
        for (int k = 0; k < trailing; ++k, ++j)
        {
            if (j >= size)
            {
                valid = false;
                break;
            }
            const unsigned char next = text[j];
            const unsigned char min = k == 0 ? low : 0x80;
            const unsigned char max = k == 0 ? high : 0xBF;
            if (next < min || next > max)
            {
                valid = false;
                break;
            }
            // Each trailing byte adds six bits. E2 82 AC starts with 0x2, becomes 0x82 and then
            // 0x20AC, the euro sign.
            value = (value << 6) | (next & 0x3Fu);
        }
        sink.Put(static_cast<wchar_t>(valid ? value : Replacement));
        // After a failure j is at the offending byte, which is read again as a possible lead: E2
        // 82 41 gives one U+FFFD and then "A". Skipping it would swallow a valid character.
        i = j;
    }
}

void EncodeUtf8(const wchar_t* text, std::size_t size, Sink<char>& sink)
{
    for (std::size_t i = 0; i < size; ++i)
    {
        // wchar_t is 32 bits wide and signed on some platforms; as an unsigned value a negative
        // unit exceeds 0x10FFFF and is replaced below.
        auto value = static_cast<std::uint32_t>(text[i]);
        if ((value >= 0xD800 && value <= 0xDFFF) || value > 0x10FFFF)
        {
            value = Replacement;
        }
        if (value < 0x80)
        {
            sink.Put(static_cast<char>(value));
        }
        else if (value < 0x800)
        {
            sink.Put(static_cast<char>(0xC0 | (value >> 6)));
            sink.Put(static_cast<char>(0x80 | (value & 0x3F)));
        }
        else if (value < 0x10000)
        {
            // The reverse of the decoder's shifts: 0x20AC gives E0|2, 80|2 and 80|2C, that is E2
            // 82 AC.
            sink.Put(static_cast<char>(0xE0 | (value >> 12)));
            sink.Put(static_cast<char>(0x80 | ((value >> 6) & 0x3F)));
            sink.Put(static_cast<char>(0x80 | (value & 0x3F)));
        }
        else
        {
            sink.Put(static_cast<char>(0xF0 | (value >> 18)));
            sink.Put(static_cast<char>(0x80 | ((value >> 12) & 0x3F)));
            sink.Put(static_cast<char>(0x80 | ((value >> 6) & 0x3F)));
            sink.Put(static_cast<char>(0x80 | (value & 0x3F)));
        }
    }
}

// The locale's narrow encoding is treated as UTF-8 when it is UTF-8 or plain ASCII (the C locale):
// file names on this platform are UTF-8.
bool LocaleIsUtf8()
{
    // Asked anew on each call, so a later setlocale takes effect. Until a program calls setlocale,
    // it runs in the C locale.
    const char* codeset = nl_langinfo(CODESET);
    if (codeset == nullptr)
    {
        return true;
    }
    return std::strcmp(codeset, "UTF-8") == 0 || std::strcmp(codeset, "utf8") == 0
        || std::strcmp(codeset, "ANSI_X3.4-1968") == 0 || std::strcmp(codeset, "ASCII") == 0
        || std::strcmp(codeset, "US-ASCII") == 0;
}

void DecodeLocale(const char* text, std::size_t size, Sink<wchar_t>& sink)
{
    std::mbstate_t state{};
    std::size_t i = 0;
    while (i < size)
    {
        wchar_t unit = 0;
        const std::size_t used = std::mbrtowc(&unit, text + i, size - i, &state);
        // -1 is an invalid sequence, -2 one cut off by the end of the source. Both replace a
        // single byte and retry from the next, with a fresh state because the old one is
        // unspecified or holds half a character.
        if (used == static_cast<std::size_t>(-1) || used == static_cast<std::size_t>(-2))
        {
            sink.Put(static_cast<wchar_t>(Replacement));
            state = std::mbstate_t{};
            ++i;
            continue;
        }
        sink.Put(unit);
        // mbrtowc returns 0 for a NUL character although it takes up a byte; adding 0 would loop
        // forever.
        i += used == 0 ? 1 : used;
    }
}

void EncodeLocale(const wchar_t* text, std::size_t size, Sink<char>& sink)
{
    std::mbstate_t state{};
    char bytes[MB_LEN_MAX];
    for (std::size_t i = 0; i < size; ++i)
    {
        const std::size_t used = std::wcrtomb(bytes, text[i], &state);
        // A character the encoding lacks becomes "?". The C library drops some characters
        // without a trace (the Unicode tag characters, in most encodings); they become "?" too,
        // so that no text converts to nothing, which would read as a failed conversion.
        if (used == static_cast<std::size_t>(-1) || used == 0)
        {
            sink.Put('?');
            state = std::mbstate_t{};
            continue;
        }
        for (std::size_t k = 0; k < used; ++k)
        {
            sink.Put(bytes[k]);
        }
    }
}

} // namespace

int MultiByteToWide(unsigned int codePage, const char* source, int sourceLength, wchar_t* target, int capacity,
                    int& error)
{
    // -1 is the only negative length with a meaning. Rejecting the others here matters because
    // SourceSize would treat them all as NUL-terminated.
    if (source == nullptr || sourceLength < -1 || capacity < 0)
    {
        error = EINVAL;
        return 0;
    }
    // A capacity of 0 drops the target even if the caller passed one, which switches the Sink to
    // counting.
    Sink<wchar_t> sink(capacity == 0 ? nullptr : target, capacity);
    const std::size_t size = SourceSize(source, sourceLength);
    // Any code page other than UTF-8 means the locale's encoding here.
    if (codePage == CodePageUtf8 || LocaleIsUtf8())
    {
        DecodeUtf8(reinterpret_cast<const unsigned char*>(source), size, sink);
    }
    else
    {
        DecodeLocale(source, size, sink);
    }
    return sink.Result(error);
}

int WideToMultiByte(unsigned int codePage, const wchar_t* source, int sourceLength, char* target, int capacity,
                    int& error)
{
    if (source == nullptr || sourceLength < -1 || capacity < 0)
    {
        error = EINVAL;
        return 0;
    }
    Sink<char> sink(capacity == 0 ? nullptr : target, capacity);
    const std::size_t size = SourceSize(source, sourceLength);
    // The same test as in MultiByteToWide, so that text converted one way comes back through the
    // matching codec.
    if (codePage == CodePageUtf8 || LocaleIsUtf8())
    {
        EncodeUtf8(source, size, sink);
    }
    else
    {
        EncodeLocale(source, size, sink);
    }
    return sink.Result(error);
}

}}} // namespace Torvex::Core::Platform
