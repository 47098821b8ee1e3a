/*
 * Converts text between narrow encodings and wide strings. The code-page overloads pass through
 * ToWide or ToNarrow to the calling thread's StringConverter, whose shared Convert calls the
 * platform's converter and hands back a pointer into a reusable buffer. ToWide and ToNarrow copy
 * from that buffer at once, before another conversion on the thread can overwrite it. The two
 * ASCII functions stay outside this path and check each character themselves.
 */
#include "Core/StringConversion.h"

#include "Core/StringConversionException.h"
#include "Core/StringConversionPlatform.h"
#include "Core/ThreadLocalSingleton.h"

#include <boost/system/error_code.hpp>

#include <cerrno>
#include <climits>
#include <cstring>
#include <memory>

namespace Torvex { namespace Core {

namespace {

// Per-thread work buffers, so that a conversion normally allocates nothing but its result.
// The buffers only grow.
class StringConverter : public ThreadLocalSingleton<StringConverter>
{
public:
    // Both sizes must match the starting values of narrowCapacity_ and wideCapacity_, which tell
    // the converter how much it may write.
    StringConverter() : narrow_(std::make_unique<char[]>(256)), wide_(std::make_unique<wchar_t[]>(256)) {}

    void MultiByteToWide(unsigned int codePage, const char* source, int sourceLength, wchar_t** result,
                         int* resultLength)
    {
        Convert(&Platform::MultiByteToWide, codePage, source, sourceLength, wide_, wideCapacity_, result,
                resultLength);
    }

    void WideToMultiByte(unsigned int codePage, const wchar_t* source, int sourceLength, char** result,
                         int* resultLength)
    {
        Convert(&Platform::WideToMultiByte, codePage, source, sourceLength, narrow_, narrowCapacity_, result,
                resultLength);
    }

private:
    template <class From, class To>
    static void Convert(int (*convert)(unsigned int, const From*, int, To*, int, int&), unsigned int codePage,
                        const From* source, int sourceLength, std::unique_ptr<To[]>& buffer, int& capacity,
                        To** result, int* resultLength)
    {
        // Handled first because a converter result of 0 counts as failure below. `*result` stays
        // untouched, so callers start it at null.
        if (sourceLength == 0)
        {
            *resultLength = 0;
            return;
        }
        int error = 0;
        int converted = convert(codePage, source, sourceLength, buffer.get(), capacity, error);
        // If 300 units are needed and the buffer holds 256, this call gives 0, the query with a
        // null buffer gives 300, and the last call fills the larger buffer.
        if (converted == 0)
        {
            const int needed = convert(codePage, source, sourceLength, nullptr, 0, error);
            // Zero here as well means that the size of the buffer was not the problem; the
            // exception carries this second call's error.
            if (needed == 0)
            {
                throw StringConversionException(TORVEX_THROW_LOCATION)
                    << TagErrorCode(boost::system::error_code(error, boost::system::system_category()));
            }
            if (capacity < needed)
            {
                // Nothing is copied over, as the conversion starts again from the source. The
                // capacity changes only after the allocation succeeds, so the pair stays in step
                // if it throws.
                buffer = std::make_unique<To[]>(static_cast<std::size_t>(needed));
                capacity = needed;
            }
            converted = convert(codePage, source, sourceLength, buffer.get(), capacity, error);
            if (converted == 0)
            {
                throw StringConversionException(TORVEX_THROW_LOCATION)
                    << TagErrorCode(boost::system::error_code(error, boost::system::system_category()));
            }
        }
        *result = buffer.get();
        *resultLength = converted;
    }

    int narrowCapacity_ = 256;
    std::unique_ptr<char[]> narrow_;
    int wideCapacity_ = 256;
    std::unique_ptr<wchar_t[]> wide_;
};

// The length as the converter takes it. A longer text would wrap around to a wrong length (or to
// -1, "up to the terminator"), so it is refused instead of converted in part.
int SourceLength(std::size_t size)
{
    if (size > static_cast<std::size_t>(INT_MAX))
    {
        throw StringConversionException(TORVEX_THROW_LOCATION)
            << TagErrorCode(boost::system::error_code(EOVERFLOW, boost::system::system_category()));
    }
    return static_cast<int>(size);
}

std::wstring ToWide(unsigned int codePage, const char* source, int sourceLength, bool dropTerminator)
{
    wchar_t* result = nullptr;
    int length = 0;
    StringConverter::Instance().MultiByteToWide(codePage, source, sourceLength, &result, &length);
    // A source length of -1 converts the terminator too: "abc" gives four units, of which three
    // are kept.
    if (dropTerminator && length > 0)
    {
        --length;
    }
    return std::wstring(result, static_cast<std::size_t>(length));
}

std::string ToNarrow(unsigned int codePage, const wchar_t* source, int sourceLength)
{
    char* result = nullptr;
    int length = 0;
    StringConverter::Instance().WideToMultiByte(codePage, source, sourceLength, &result, &length);
    return std::string(result, static_cast<std::size_t>(length));
}

} // namespace

std::wstring NarrowToWide(const std::string& text)
{
    return NarrowToWide(text, CodePageAnsi);
}

std::wstring NarrowToWide(const std::string& text, unsigned int codePage)
{
    return ToWide(codePage, text.data(), SourceLength(text.size()), false);
}

std::wstring NarrowToWide(const char* text)
{
    return NarrowToWide(text, CodePageAnsi);
}

std::wstring NarrowToWide(const char* text, unsigned int codePage)
{
    // An empty string still reaches the converter, since -1 is not the zero that Convert returns
    // early on; its lone terminator is then dropped.
    return ToWide(codePage, text, -1, true);
}

std::wstring Utf8ToWide(const std::string& text)
{
    return NarrowToWide(text, CodePageUtf8);
}

std::string WideToNarrow(const std::wstring& text)
{
    return WideToNarrow(text, CodePageAnsi);
}

std::string WideToNarrow(const std::wstring& text, unsigned int codePage)
{
    return ToNarrow(codePage, text.data(), SourceLength(text.size()));
}

std::string WideToUtf8(const std::wstring& text)
{
    return WideToNarrow(text, CodePageUtf8);
}

std::wstring AsciiToWide(const std::string& text)
{
    std::wstring result(text.size(), L'\0');
    for (std::size_t i = 0; i < text.size(); ++i)
    {
        // Where char is signed, a byte such as 0xE9 would be negative and pass the comparison
        // without this cast.
        const auto byte = static_cast<unsigned char>(text[i]);
        if (byte >= 0x80)
        {
            throw StringConversionException(TORVEX_THROW_LOCATION);
        }
        result[i] = static_cast<wchar_t>(byte);
    }
    return result;
}

std::string WideToAscii(const std::wstring& text)
{
    std::string result(text.size(), '\0');
    for (std::size_t i = 0; i < text.size(); ++i)
    {
        // Where wchar_t is signed, a negative unit becomes a large number here and is refused too.
        const auto unit = static_cast<std::uint32_t>(text[i]);
        if (unit > 127)
        {
            throw StringConversionException(TORVEX_THROW_LOCATION);
        }
        result[i] = static_cast<char>(unit);
    }
    return result;
}

}} // namespace Torvex::Core
