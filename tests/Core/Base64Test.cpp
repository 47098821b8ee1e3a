/*
 * Checks Base64Decode and Base64Encode, first each against fixed texts and then the two against
 * each other. The decoding tests run tables of texts through the decoder and compare bytes, or
 * expect a FormatException for a layout that is not strict Base64. A further test looks at what
 * such an exception carries. The last test encodes byte runs of growing length and decodes them
 * again, so it relies on both directions at once.
 */
#include "Core/Base64.h"
#include "Core/FormatException.h"

#include <boost/exception/get_error_info.hpp>

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace Torvex::Core;

namespace {

std::vector<std::uint8_t> Bytes(const SimpleBuffer& buffer)
{
    return std::vector<std::uint8_t>(buffer.Data(), buffer.Data() + buffer.Size());
}

// Ends each piece with CR LF, the last one included. Two lines of 76 characters come to 156
// characters, still a multiple of 4, so a length check alone would not reject the wrapped text.
std::string Lines(const std::string& text, std::size_t width)
{
    std::string result;
    for (std::size_t i = 0; i < text.size(); i += width)
    {
        result += text.substr(i, width) + "\r\n";
    }
    return result;
}

} // namespace

TEST(Base64Test, DecodesCanonicalText)
{
    struct Case
    {
        std::string text;
        std::vector<std::uint8_t> bytes;
    };
    // Q stands for 16 and R for 17, so "QR" is 010000 010001: the first eight bits give 0x41 and
    // the last four, 0001, are left over.
    const Case cases[] = {
        {"", {}},
        {"QQ==", {0x41}},
        {"QR==", {0x41}},  // bits dropped with the padding are ignored
        {"QUI=", {0x41, 0x42}},
        {"QUJ=", {0x41, 0x42}},
        {"QUJD", {0x41, 0x42, 0x43}},
        {"QUJDRA==", {0x41, 0x42, 0x43, 0x44}},
        {"AAAA", {0, 0, 0}},
        {"////", {0xFF, 0xFF, 0xFF}},
        {"++++", {0xFB, 0xEF, 0xBE}},
        {"+/+/", {0xFB, 0xFF, 0xBF}},
        {"Zm9vYmFy", {'f', 'o', 'o', 'b', 'a', 'r'}},
        {"Zm9vYmE=", {'f', 'o', 'o', 'b', 'a'}},
        {"Zm9vYg==", {'f', 'o', 'o', 'b'}},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(c.bytes, Bytes(Base64Decode(c.text))) << c.text;
    }
}

TEST(Base64Test, RejectsEveryMalformedLayout)
{
    const std::string valid76(76, 'A');
    // The explicit length in the "QU\0D" entry keeps the characters after the null; a plain
    // literal would end there and only repeat the length case.
    const std::string malformed[] = {
        "Q",            // length not a multiple of 4
        "QQ",
        "QQ=",
        "QUJDR",
        "QQ==QUJD",     // padding before the last group
        "QUI=QUJD",
        "Q=Q=",         // data after padding
        "QU=D",
        "=QUJ",
        "Q===",         // three or four padding characters
        "====",
        "QUJ-",         // URL-safe characters with the standard alphabet
        "QUJ_",
        "QUJD\n",
        " QUJD",
        "QU D",
        "QUJ.",
        "QUJ\x80",
        std::string("QU\0D", 4),
        Lines(valid76 + valid76, 76),  // line breaks every 76 characters
    };
    for (const std::string& text : malformed)
    {
        EXPECT_THROW(Base64Decode(text), FormatException) << text;
    }
}

TEST(Base64Test, StandardAlphabetInPlaceOfUrlSafeDecodes)
{
    EXPECT_THROW(Base64Decode("-_-_"), FormatException);
    EXPECT_EQ((std::vector<std::uint8_t>{0xFB, 0xFF, 0xBF}), Bytes(Base64Decode("+/+/")));
}

TEST(Base64Test, MalformedTextThrowsOnlyItsLocation)
{
    try
    {
        Base64Decode("QQ");
        FAIL() << "no exception";
    }
    catch (const FormatException& error)
    {
        // get_error_info returns null for a tag that was not attached, so these lines require a
        // bare exception with only the throw line set.
        EXPECT_EQ(nullptr, boost::get_error_info<TagErrorCode>(error));
        EXPECT_EQ(nullptr, boost::get_error_info<TagErrorMessage>(error));
        EXPECT_NE(nullptr, boost::get_error_info<boost::throw_line>(error));
    }
}

TEST(Base64Test, EncodeIsTheInverseOfDecode)
{
    std::vector<std::uint8_t> all;
    for (int i = 0; i < 256; ++i)
    {
        all.push_back(static_cast<std::uint8_t>(i));
    }
    // Lengths 0 to 8 are tried one by one, which covers each padding case, and then the step
    // widens: 8, 10, 12, 14, 16, 19.
    for (std::size_t length = 0; length <= all.size(); length += 1 + length / 8)
    {
        const std::string text = Base64Encode(ConstBufferDescriptor{all.data(), length});
        EXPECT_EQ(0u, text.size() % 4);
        EXPECT_EQ(std::vector<std::uint8_t>(all.begin(), all.begin() + static_cast<std::ptrdiff_t>(length)),
                  Bytes(Base64Decode(text)))
            << length;
    }
    const std::uint8_t foobar[] = {'f', 'o', 'o', 'b', 'a', 'r'};
    EXPECT_EQ("", Base64Encode(ConstBufferDescriptor{foobar, 0}));
    EXPECT_EQ("Zg==", Base64Encode(ConstBufferDescriptor{foobar, 1}));
    EXPECT_EQ("Zm8=", Base64Encode(ConstBufferDescriptor{foobar, 2}));
    EXPECT_EQ("Zm9vYmFy", Base64Encode(ConstBufferDescriptor{foobar, 6}));
}
