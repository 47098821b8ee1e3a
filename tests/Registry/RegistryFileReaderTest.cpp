/*
 * Checks how the bytes of a registry export file become a hive of typed values, a list of entries
 * with their line positions and a record of the original lines, or else an error line and a
 * reason. Each test builds a reader for one hive name, feeds it bytes held in memory and then
 * looks at what the reader kept. One sample text with all value forms goes through the same
 * expectations in three encodings, so the encoding must not change the hive. Error lines count
 * from 1, with 0 for a fault of the encoding, while an entry's first line counts from 0.
 */
#include "Registry/RegistryFileReader.h"
#include "RegistryTestSupport.h"
#include "Core/StringConversion.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <vector>

using namespace Torvex::Registry;
using Torvex::Core::ConstBufferDescriptor;

namespace {

// Hands over the pointer and length of the string's own bytes, so the string has to live for as
// long as the view is read. Zero bytes inside it count, because the length comes from size().
ConstBufferDescriptor View(const std::string& bytes)
{
    return ConstBufferDescriptor{reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()};
}

// Each int is cut to its low eight bits, so arguments should lie between 0 and 255. An empty list
// gives the empty data expected for "hex:" and "hex(0):".
std::vector<std::uint8_t> Bytes(std::initializer_list<int> values)
{
    std::vector<std::uint8_t> bytes;
    for (const int value : values)
    {
        bytes.push_back(static_cast<std::uint8_t>(value));
    }
    return bytes;
}

// UTF-16LE with a terminator, as the registry stores REG_SZ text.
std::vector<std::uint8_t> StoredText(const std::wstring& text)
{
    std::vector<std::uint8_t> bytes;
    for (const wchar_t c : text)
    {
        // Low byte first: U+4E2D becomes 2D 4E. One wchar_t gives exactly one 16-bit unit, so the
        // text must stay within U+FFFF; the surrogate pair test lists its bytes by hand instead.
        bytes.push_back(static_cast<std::uint8_t>(static_cast<std::uint32_t>(c) & 0xFF));
        bytes.push_back(static_cast<std::uint8_t>(static_cast<std::uint32_t>(c) >> 8));
    }
    // The terminator is a whole 16-bit unit, so even empty text gives two bytes, unlike the empty
    // data of a value without any bytes.
    bytes.push_back(0);
    bytes.push_back(0);
    return bytes;
}

// Several tests pass a literal, whose temporary string is gone by the time they look at the hive,
// so nothing the reader keeps may point into the view.
bool Read(RegistryFileReader& reader, const std::string& bytes)
{
    return reader.Read(View(bytes));
}

// Every value form of the export format, with comments, blank lines and a continuation.
const std::wstring AllForms =
    L"Windows Registry Editor Version 5.00\r\n"
    L"\r\n"
    L"; settings of the product\r\n"
    L"[HKEY_LOCAL_MACHINE\\Software\\Torvex]\r\n"
    L"@=\"default text\"\r\n"
    L"\"Plain\"=\"C:\\\\Program Files\\\\Torvex \\\"quoted\\\"\"\r\n"
    L"\"Number\"=dword:0000002a\r\n"
    L"\"Binary\"=hex:01,ab,\\\r\n"
    L"  CD,ef\r\n"
    L"\"Expand\"=hex(2):25,00,41,00,25,00,00,00\r\n"
    L"\"Multi\"=hex(7):61,00,00,00,62,00,00,00,00,00\r\n"
    L"\"Quad\"=hex(b):01,00,00,00,00,00,00,00\r\n"
    L"\"Empty\"=hex:\r\n"
    L"\"None\"=hex(0):\r\n"
    L"  \"Spaced\" = \"x\"  \r\n"
    L"\"Unicode \x00e9\x4e2d\"=\"\x00e9\x4e2d\"\r\n"
    L"\r\n"
    L"[HKEY_LOCAL_MACHINE\\Software\\Other\\Deep]\r\n";

// The ASSERT in the loop leaves only this helper, not the test that called it, so the caller still
// goes on to its next encoding.
void ExpectAllForms(const RegistryFileReader& reader)
{
    const RegistryHive& hive = *reader.GetHive();
    // Key paths are looked up without the hive's name and already folded, while value names are
    // passed in another letter case than the file's, as "plain" and "UNICODE" show below.
    const std::wstring key = RegistryHive::FoldCase(L"Software\\Torvex");
    const struct
    {
        const wchar_t* name;
        std::uint32_t type;
        // The bytes as stored, not as written in the file: dword:0000002a comes out low byte first
        // as 2A 00 00 00, and Binary is the four bytes of both its lines joined.
        std::vector<std::uint8_t> data;
    } cases[] = {
        {L"", 1, StoredText(L"default text")},
        {L"plain", 1, StoredText(L"C:\\Program Files\\Torvex \"quoted\"")},
        {L"Number", 4, Bytes({0x2a, 0, 0, 0})},
        {L"Binary", 3, Bytes({0x01, 0xab, 0xcd, 0xef})},
        {L"Expand", 2, Bytes({0x25, 0, 0x41, 0, 0x25, 0, 0, 0})},
        {L"Multi", 7, Bytes({0x61, 0, 0, 0, 0x62, 0, 0, 0, 0, 0})},
        {L"Quad", 11, Bytes({1, 0, 0, 0, 0, 0, 0, 0})},
        {L"Empty", 3, Bytes({})},
        {L"None", 0, Bytes({})},
        {L"Spaced", 1, StoredText(L"x")},
        {L"UNICODE \x00c9\x4e2d", 1, StoredText(L"\x00e9\x4e2d")},
    };
    for (const auto& expected : cases)
    {
        SCOPED_TRACE(Torvex::Core::WideToUtf8(expected.name));
        const RegistryHive::Value* value = hive.FindValue(key, expected.name);
        ASSERT_NE(nullptr, value);
        EXPECT_EQ(expected.type, value->type);
        EXPECT_EQ(expected.data, value->data);
    }
    // A section also creates its parents. The sample names only Software\Torvex and
    // Software\Other\Deep, yet the root, Software and Software\Other have to exist as well.
    EXPECT_TRUE(hive.HasKey(L""));
    EXPECT_TRUE(hive.HasKey(RegistryHive::FoldCase(L"Software")));
    EXPECT_TRUE(hive.HasKey(RegistryHive::FoldCase(L"Software\\Other")));
    EXPECT_TRUE(hive.HasKey(RegistryHive::FoldCase(L"Software\\Other\\Deep")));
    EXPECT_FALSE(hive.HasKey(RegistryHive::FoldCase(L"Software\\Missing")));
    EXPECT_EQ(nullptr, hive.FindValue(key, L"Missing"));
}

} // namespace

TEST(RegistryFileReaderTest, ReadsEveryValueFormInEachEncoding)
{
    const std::string utf8 = Torvex::Core::WideToUtf8(AllForms);
    const struct
    {
        const char* name;
        std::string bytes;
    } encodings[] = {
        {"UTF-16LE with mark", RegistryTest::Utf16LeWithMark(AllForms)},
        {"UTF-8", utf8},
        {"UTF-8 with mark", "\xEF\xBB\xBF" + utf8},
    };
    for (const auto& encoding : encodings)
    {
        SCOPED_TRACE(encoding.name);
        // A new reader for each encoding, so that values left from the previous one cannot satisfy
        // the expectations.
        RegistryFileReader reader(L"HKEY_LOCAL_MACHINE");
        ASSERT_TRUE(Read(reader, encoding.bytes)) << reader.ErrorLine() << ": " << reader.ErrorReason();
        ExpectAllForms(reader);
    }
}

// In a REGEDIT4 file hex(2) lists narrow characters: 25,41,25,00 is "%A%" with its zero and is
// stored as eight bytes. Plain hex is binary and keeps exactly the two bytes listed, so the
// widening has to depend on the type.
TEST(RegistryFileReaderTest, Version4StoresNarrowStringBytesAsUtf16)
{
    RegistryFileReader reader(L"HKEY_LOCAL_MACHINE");
    ASSERT_TRUE(Read(reader, "REGEDIT4\n\n[HKEY_LOCAL_MACHINE\\Software\\Torvex]\n"
                             "\"Text\"=\"ab\"\n"
                             "\"Expand\"=hex(2):25,41,25,00\n"
                             "\"Binary\"=hex:25,41\n"))
        << reader.ErrorReason();
    EXPECT_TRUE(reader.IsVersion4());
    const std::wstring key = RegistryHive::FoldCase(L"Software\\Torvex");
    EXPECT_EQ(StoredText(L"ab"), reader.GetHive()->FindValue(key, L"Text")->data);
    EXPECT_EQ(StoredText(L"%A%"), reader.GetHive()->FindValue(key, L"Expand")->data);
    EXPECT_EQ(Bytes({0x25, 0x41}), reader.GetHive()->FindValue(key, L"Binary")->data);
}

TEST(RegistryFileReaderTest, SectionsMergeWithoutRegardToCaseAndLaterValuesWin)
{
    RegistryFileReader reader(L"HKEY_LOCAL_MACHINE");
    ASSERT_TRUE(Read(reader, "Windows Registry Editor Version 5.00\n"
                             "[HKEY_LOCAL_MACHINE\\Software\\Torvex]\n"
                             "\"A\"=\"first\"\n"
                             "\"B\"=\"kept\"\n"
                             "[hkey_local_machine\\SOFTWARE\\torvex]\n"
                             "\"a\"=\"second\"\n"))
        << reader.ErrorReason();
    const std::wstring key = RegistryHive::FoldCase(L"software\\torvex");
    EXPECT_EQ(StoredText(L"second"), reader.GetHive()->FindValue(key, L"A")->data);
    EXPECT_EQ(StoredText(L"kept"), reader.GetHive()->FindValue(key, L"b")->data);
    // The hive merges the two sections, but the entry list does not: it holds both sections and
    // all three values in file order. Index 3 is therefore the second section, on the fifth line
    // of the file, which counts as 4 from 0.
    ASSERT_EQ(5u, reader.GetEntries().size());
    EXPECT_EQ(RegistryFileEntry::Kind::Section, reader.GetEntries()[3].kind);
    EXPECT_EQ(4u, reader.GetEntries()[3].firstLine);
}

TEST(RegistryFileReaderTest, ContinuedValueTakesAllItsLines)
{
    RegistryFileReader reader(L"HKEY_CURRENT_USER");
    ASSERT_TRUE(Read(reader, "REGEDIT4\n[HKEY_CURRENT_USER\\K]\n\"Bin\"=hex:01,\\\n 02,\\\n 03\n\"Next\"=dword:1\n"))
        << reader.ErrorReason();
    const std::vector<RegistryFileEntry>& entries = reader.GetEntries();
    ASSERT_EQ(3u, entries.size());
    EXPECT_EQ(2u, entries[1].firstLine);
    EXPECT_EQ(3u, entries[1].lineCount);
    EXPECT_EQ(L"Bin", entries[1].valueName);
    EXPECT_EQ(5u, entries[2].firstLine);
    EXPECT_EQ(Bytes({1, 2, 3}), reader.GetHive()->FindValue(L"K", L"bin")->data);
    EXPECT_EQ(Bytes({1, 0, 0, 0}), reader.GetHive()->FindValue(L"K", L"NEXT")->data);
}

TEST(RegistryFileReaderTest, RejectsMalformedFilesNamingLineAndReason)
{
    const std::string header = "Windows Registry Editor Version 5.00\n";
    const std::string section = "[HKEY_LOCAL_MACHINE\\Software\\Torvex]\n";
    const struct
    {
        const char* name;
        // Cases with zero bytes pass an explicit length, because a string built from the bare
        // literal would end at the first zero.
        std::string bytes;
        std::size_t line;
        // Only a fragment, searched for within the reason, so the rest of the wording may change
        // without breaking the case.
        const char* reason;
    } cases[] = {
        {"empty file", "", 1, "first line must be"},
        {"bad header", "Windows Registry Editor Version 4.00\n" + section, 1, "first line must be"},
        {"header in other case", "regedit4\n", 1, "first line must be"},
        {"big-endian mark", std::string("\xFE\xFF\0W", 4), 0, "big-endian"},
        {"odd UTF-16 length", std::string("\xFF\xFEW\0R", 5), 0, "even number of bytes"},
        {"value outside a section", header + "\"A\"=\"x\"\n" + section, 2, "must follow a section"},
        {"unterminated string", header + section + "\"A\"=\"open\n", 3, "unterminated string"},
        {"unterminated name", header + section + "\"Abc\n", 3, "unterminated string"},
        {"escape at the end", header + section + "\"A\"=\"x\\\n", 3, "unterminated string"},
        {"unknown escape", header + section + "\"A\"=\"a\\nb\"\n", 3, "unknown escape"},
        {"text after string", header + section + "\"A\"=\"x\" y\n", 3, "after the closing quote"},
        {"odd hex digits", header + section + "\"A\"=hex:01,2,03\n", 3, "exactly two hex digits"},
        {"three hex digits", header + section + "\"A\"=hex:abc\n", 3, "exactly two hex digits"},
        {"not a hex digit", header + section + "\"A\"=hex:0g\n", 3, "not a hex digit"},
        {"trailing comma", header + section + "\"A\"=hex:01,\n", 3, "empty byte"},
        {"odd digits on a continued line", header + section + "\"A\"=hex:01,\\\n  2\n", 4, "exactly two hex digits"},
        {"continuation at the end", header + section + "\"A\"=hex:01,\\\n", 3, "ends inside a value"},
        {"bad dword", header + section + "\"A\"=dword:123456789\n", 3, "dword:"},
        {"empty dword", header + section + "\"A\"=dword:\n", 3, "dword:"},
        {"bad hex type", header + section + "\"A\"=hex(zz):00\n", 3, "hex(N):"},
        {"unknown form", header + section + "\"A\"=qword:1\n", 3, "unknown value form"},
        {"missing equals", header + section + "\"A\" \"x\"\n", 3, "expected \"=\""},
        {"value deletion", header + section + "\"A\"=-\n", 3, "value deletions"},
        {"key deletion", header + "[-HKEY_LOCAL_MACHINE\\Software]\n", 2, "key deletions"},
        {"unclosed section", header + "[HKEY_LOCAL_MACHINE\\Software\n", 2, "must end with \"]\""},
        {"other hive", header + "[HKEY_CURRENT_USER\\Software]\n", 2, "belongs to HKEY_CURRENT_USER"},
        {"unknown hive", header + "[HKLM\\Software]\n", 2, "must start with the hive's name"},
        {"empty key part", header + "[HKEY_LOCAL_MACHINE\\Software\\\\Torvex]\n", 2, "empty part"},
        {"trailing backslash", header + "[HKEY_LOCAL_MACHINE\\Software\\]\n", 2, "empty part"},
        {"stray line", header + section + "Name=value\n", 3, "unrecognised line"},
    };
    for (const auto& fault : cases)
    {
        SCOPED_TRACE(fault.name);
        // A new reader for each case keeps the error line and reason of the previous fault out of
        // this one.
        RegistryFileReader reader(L"HKEY_LOCAL_MACHINE");
        EXPECT_FALSE(Read(reader, fault.bytes));
        EXPECT_EQ(fault.line, reader.ErrorLine());
        EXPECT_NE(std::string::npos, reader.ErrorReason().find(fault.reason)) << reader.ErrorReason();
    }
}

TEST(RegistryFileReaderTest, KeepsLineBytesForUntouchedLines)
{
    const std::string bytes = RegistryTest::Utf16LeWithMark(L"REGEDIT4\r\n[HKEY_USERS\\A]\r\n\"V\"=\"x\"");
    RegistryFileReader reader(L"HKEY_USERS");
    ASSERT_TRUE(Read(reader, bytes)) << reader.ErrorReason();
    const RegistryFileText& text = reader.GetText();
    EXPECT_EQ(RegistryFileText::Encoding::Utf16Le, text.GetEncoding());
    EXPECT_EQ(2u, text.GetMarkLength());
    EXPECT_EQ(L"\r\n", text.GetLineBreak());
    EXPECT_FALSE(text.EndsWithLineBreak());
    ASSERT_EQ(3u, text.GetLines().size());
    // Offsets and lengths count bytes of the original file. The first line starts at 2, after the
    // mark, and its length includes the line break: "REGEDIT4" with CR and LF is 10 characters, so
    // 20 bytes. The text of a line leaves the break out.
    EXPECT_EQ(2u, text.GetLines()[0].offset);
    EXPECT_EQ(20u, text.GetLines()[0].length);
    EXPECT_EQ(L"[HKEY_USERS\\A]", text.GetLines()[1].text);
    // The last line has no break and must end exactly where the file ends, so that no trailing
    // byte is lost.
    EXPECT_EQ(bytes.size(), text.GetLines()[2].offset + text.GetLines()[2].length);
}

TEST(RegistryFileReaderTest, SurrogatePairsInUtf16FilesBecomeOneCharacter)
{
    std::string bytes = RegistryTest::Utf16LeWithMark(L"REGEDIT4\n[HKEY_USERS\\A]\n\"V\"=\"");
    // In memory order these are the units D83D and DE00, low byte first.
    bytes += std::string("\x3D\xD8\x00\xDE", 4);  // U+1F600
    // The closing quote and the line feed are 16-bit units too; without their zero bytes the file
    // would no longer be valid UTF-16.
    bytes += std::string("\"\0\n\0", 4);
    RegistryFileReader reader(L"HKEY_USERS");
    ASSERT_TRUE(Read(reader, bytes)) << reader.ErrorReason();
    // The one character has to be split again when stored: the same four bytes come back, followed
    // by the two of the terminator.
    EXPECT_EQ(Bytes({0x3D, 0xD8, 0x00, 0xDE, 0, 0}), reader.GetHive()->FindValue(L"A", L"V")->data);
}
