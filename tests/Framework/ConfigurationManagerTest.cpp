/*
 * Drives the configuration store through its typed and text look-ups, its file parser and its
 * choice of default file. Most tests start from the fixture's empty store, fill it with SetValue
 * or LoadFile and read it back with TryGetValue or InternalGet. Failures are checked by the
 * details attached to ConfigurationErrorsException as well as by its type. The two tests at the
 * end go through the TORVEX_CONFIG variable. The last one creates the process-wide instance and
 * needs it not to exist yet, so no earlier test in the same process may have created it.
 */
#include "Framework/ConfigurationManager.h"

#include "Support/ScopedEnvironment.h"
#include "Support/TestFolder.h"
#include "Framework/ConfigurationManagerTestSupport.h"
#include "Core/StringConversion.h"

#include <boost/exception/get_error_info.hpp>
#include <boost/filesystem.hpp>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

using namespace Torvex::Core;
using namespace Torvex::Framework;
using namespace Torvex::Test;

namespace {

const char* const RolloverKey = "Torvex.Application.LogRolloverHours";
const char* const NamespacesKey = "Torvex.Library.Diagnostics.EnabledNamespaces";

// A store that starts empty whatever the machine's configuration holds.
class ConfigurationManagerTest : public ::testing::Test
{
protected:
    ConfigurationManagerTest() : store(folder.Path() / "absent.conf") {}

    // Members are built in the order of declaration: folder must stand before store, whose
    // constructor argument calls folder.Path().
    TestFolder folder;
    ConfigurationManager store;
};

// Keeps only the keys that were found, so comparing the result with an expected map also proves
// that the other keys are absent. A key with an empty value gets an entry, a missing key gets
// none.
std::map<std::string, std::wstring> ReadAll(const ConfigurationManager& manager, const std::vector<std::string>& keys)
{
    std::map<std::string, std::wstring> found;
    for (const std::string& key : keys)
    {
        std::wstring value;
        if (manager.TryGetValue(key, value))
        {
            found[key] = value;
        }
    }
    return found;
}

} // namespace

TEST_F(ConfigurationManagerTest, EmptyStoreGivesDefaultsAndLeavesOutputsUntouched)
{
    EXPECT_EQ(24u, store.InternalGet<unsigned int>(RolloverKey, 24u));

    // A failed look-up must not clear its output, so callers can put their own default in the
    // variable beforehand.
    std::string narrow = "unchanged";
    EXPECT_FALSE(store.TryGetValue(NamespacesKey, narrow));
    EXPECT_EQ("unchanged", narrow);
    std::wstring wide = L"unchanged";
    EXPECT_FALSE(store.TryGetValue(NamespacesKey, wide));
    EXPECT_EQ(L"unchanged", wide);
}

TEST_F(ConfigurationManagerTest, UnsignedConversionFollowsLexicalRulesWithoutNegatives)
{
    struct Case
    {
        std::wstring text;
        bool converts;
        unsigned int expected;
    };
    // Digits with an optional plus sign convert, leading zeros stay decimal, and any character
    // left over makes the whole text fail. 4294967295 is the largest 32-bit value, so the row
    // after it is one too large. By itself boost::lexical_cast turns -1 into 4294967295 for an
    // unsigned type, which is why a minus sign has to be refused separately, even in -0.
    const std::vector<Case> cases = {
        {L"12", true, 12u},
        {L"+12", true, 12u},
        {L"0", true, 0u},
        {L"007", true, 7u},
        // A count is never negative: a minus sign must not wrap round to a huge limit.
        {L"-1", false, 0u},
        {L"-0", false, 0u},
        {L"-4294967295", false, 0u},
        {L"4294967295", true, 4294967295u},
        {L"4294967296", false, 0u},
        {L"99999999999", false, 0u},
        {L"12x", false, 0u},
        {L" 12", false, 0u},
        {L"12 ", false, 0u},
        {L"", false, 0u},
        {L"+", false, 0u},
        {L"-", false, 0u},
        {L"0x10", false, 0u},
        {L"1.5", false, 0u},
        {L"1e3", false, 0u},
        {L"\x0661\x0662", false, 0u},  // Arabic-Indic digits are not decimal digits here
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string("value \"") + WideToUtf8(c.text) + "\"");
        store.SetValue(RolloverKey, c.text);
        if (c.converts)
        {
            EXPECT_EQ(c.expected, store.InternalGet<unsigned int>(RolloverKey, 24u));
        }
        else
        {
            // The fallback of 24 stands in only for an absent key. A stored value that does not
            // convert throws, so a mistyped setting is not silently replaced.
            EXPECT_THROW(store.InternalGet<unsigned int>(RolloverKey, 24u), ConfigurationErrorsException);
        }
    }
}

// A 64-bit limit (the key-derivation bound) neither wraps nor overflows into a larger one.
TEST_F(ConfigurationManagerTest, SixtyFourBitCountRefusesNegativeAndOverflowingValues)
{
    store.SetValue(RolloverKey, L"18446744073709551615");
    EXPECT_EQ(18446744073709551615u, store.InternalGet<std::uint64_t>(RolloverKey, 5u));
    // The value above is 2^64 - 1, the largest that fits, and the third text here is one more. The
    // second would wrap round to 1 if the minus sign were applied to the unsigned number, a
    // plausible limit that nobody wrote.
    for (const std::wstring text : {L"-1", L"-18446744073709551615", L"18446744073709551616", L"1e9"})
    {
        SCOPED_TRACE(WideToUtf8(text));
        store.SetValue(RolloverKey, text);
        EXPECT_THROW(store.InternalGet<std::uint64_t>(RolloverKey, 5u), ConfigurationErrorsException);
    }
}

TEST_F(ConfigurationManagerTest, ConversionFailureCarriesTheCastFailureAsNestedException)
{
    store.SetValue(RolloverKey, L"12x");
    try
    {
        store.InternalGet<unsigned int>(RolloverKey, 24u);
        FAIL() << "no exception";
    }
    catch (const ConfigurationErrorsException& error)
    {
        // get_error_info gives null when nothing was attached, hence the assertion before the
        // dereference. Rethrowing the stored pointer shows that the original exception type
        // survived.
        const std::exception_ptr* nested = boost::get_error_info<TagNestedException>(error);
        ASSERT_NE(nullptr, nested);
        EXPECT_THROW(std::rethrow_exception(*nested), boost::bad_lexical_cast);

        const std::string text = error.what();
        EXPECT_NE(std::string::npos, text.find("InternalGet")) << text;
        EXPECT_NE(std::string::npos, text.find("unsigned int")) << text;
        EXPECT_NE(std::string::npos, text.find("ConfigurationManager")) << text;
        EXPECT_NE(std::string::npos, text.find(RolloverKey)) << text;
    }
    // The store keeps the value.
    std::wstring value;
    EXPECT_TRUE(store.TryGetValue(RolloverKey, value));
    EXPECT_EQ(L"12x", value);
}

TEST_F(ConfigurationManagerTest, KeysCompareExactly)
{
    store.SetValue("Torvex.Key", L"1");
    store.SetValue("torvex.key", L"2");
    // Two stored keys that differ only in case must stay two entries. The other spellings, in
    // capitals, with a trailing blank or cut to a prefix, must find nothing.
    const auto found = ReadAll(store, {"Torvex.Key", "torvex.key", "TORVEX.KEY", "Torvex.Key ", "Torvex"});
    const std::map<std::string, std::wstring> expected = {{"Torvex.Key", L"1"}, {"torvex.key", L"2"}};
    EXPECT_EQ(expected, found);
}

TEST_F(ConfigurationManagerTest, NarrowLookUpConvertsToUtf8)
{
    // U+1F600 lies outside the 16-bit range. Where wchar_t has 16 bits it is held as two units,
    // and these must become one four-byte UTF-8 sequence rather than two separate ones.
    store.SetValue(NamespacesKey, L"Gr\u00fc\u00dfe|\U0001F600");
    std::string narrow;
    ASSERT_TRUE(store.TryGetValue(NamespacesKey, narrow));
    EXPECT_EQ("Gr\xC3\xBC\xC3\x9F" "e|\xF0\x9F\x98\x80", narrow);
}

TEST_F(ConfigurationManagerTest, FileSettingsAreRead)
{
    // The byte order mark in front must not hide the # of the first comment. A value runs from the
    // first equals sign to the end of the line, so Equals.Key gives a=b and the later # in
    // Hash.Key belongs to the value. Blanks round key and value are dropped, as is the carriage
    // return, and of two lines with the same key the later one wins.
    const std::string contents =
        "\xEF\xBB\xBF# settings of the test\n"
        "Torvex.Application.LogRolloverHours=6\r\n"
        "\n"
        "   \t\n"
        "  # indented comment\n"
        "Spaced.Key  =  spaced value  \n"
        "Equals.Key=a=b\n"
        "Hash.Key=x # not a comment\n"
        "Empty.Key=\n"
        "Twice=first\n"
        "Twice=second\n"
        "Unicode.Key=Gr\xC3\xBC\xC3\x9F" "e\n"
        "Last.Key=no line end";
    store.LoadFile(folder.WriteFile("torvex.conf", contents));

    // The two comment texts are looked up too and are missing from the expected map: a comment
    // must leave no key behind.
    const auto found = ReadAll(store, {RolloverKey, "Spaced.Key", "Equals.Key", "Hash.Key", "Empty.Key", "Twice",
                                       "Unicode.Key", "Last.Key", "# settings of the test", "# indented comment"});
    const std::map<std::string, std::wstring> expected = {
        {RolloverKey, L"6"},
        {"Spaced.Key", L"spaced value"},
        {"Equals.Key", L"a=b"},
        {"Hash.Key", L"x # not a comment"},
        {"Empty.Key", L""},
        {"Twice", L"second"},
        {"Unicode.Key", L"Gr\u00fc\u00dfe"},
        {"Last.Key", L"no line end"},
    };
    EXPECT_EQ(expected, found);
    EXPECT_EQ(6u, store.InternalGet<unsigned int>(RolloverKey, 24u));
}

TEST_F(ConfigurationManagerTest, MalformedLinesNameFileAndLine)
{
    struct Case
    {
        std::string contents;
        std::string line;
    };
    const std::vector<Case> cases = {
        {"A=1\n# comment\nno equals sign\n", "line 3"},
        {"=value\n", "line 1"},
        {"  = value\n", "line 1"},
        {"A=1\r\nB=2\r\n\r\nC\r\n", "line 4"},
        {"A=\xFF\xFE\n", "line 1"},
        {std::string("A=1\nB=x\0y\n", 10), "line 2"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.line);
        store.SetValue("Kept", L"yes");
        const boost::filesystem::path file = folder.WriteFile("malformed.conf", c.contents);
        try
        {
            store.LoadFile(file);
            ADD_FAILURE() << "no exception";
        }
        catch (const ConfigurationErrorsException& error)
        {
            const boost::filesystem::path* path = boost::get_error_info<TagErrorPath>(error);
            ASSERT_NE(nullptr, path);
            EXPECT_EQ(file, *path);
            const std::string* message = boost::get_error_info<TagErrorMessage>(error);
            ASSERT_NE(nullptr, message);
            EXPECT_NE(std::string::npos, message->find(c.line + ":")) << *message;
        }
        // A failed load leaves the store as it was.
        std::wstring value;
        EXPECT_TRUE(store.TryGetValue("Kept", value));
    }
}

TEST_F(ConfigurationManagerTest, MissingFileEmptiesTheStore)
{
    store.SetValue("A", L"1");
    // A missing file is no error, but the load still replaces the old content, so the value set
    // before is gone.
    store.LoadFile(folder.Path() / "missing" / "torvex.conf");
    std::wstring value;
    EXPECT_FALSE(store.TryGetValue("A", value));
}

TEST_F(ConfigurationManagerTest, UnreadableFileIsReportedWithCodeAndPath)
{
    // A folder serves as the unreadable file because opening it fails for root as well, whom
    // missing read permission would not stop.
    const boost::filesystem::path directory = folder.Path() / "a-directory.conf";
    boost::filesystem::create_directory(directory);
    try
    {
        store.LoadFile(directory);
        FAIL() << "no exception";
    }
    catch (const ConfigurationErrorsException& error)
    {
        const boost::system::error_code* code = boost::get_error_info<TagErrorCode>(error);
        ASSERT_NE(nullptr, code);
        EXPECT_EQ(ConfigurationManagerTestSupport::FolderOpenedAsFileError(), code->value());
        const boost::filesystem::path* path = boost::get_error_info<TagErrorPath>(error);
        ASSERT_NE(nullptr, path);
        EXPECT_EQ(directory, *path);
    }
}

TEST_F(ConfigurationManagerTest, DefaultFileComesFromTheEnvironment)
{
    const boost::filesystem::path file = folder.WriteFile("env.conf", "Torvex.Application.LogRolloverHours=3\n");
    ScopedEnvironment environment;
    environment.Set("TORVEX_CONFIG", file.string());
    EXPECT_EQ(file, ConfigurationManager::DefaultFile());
    // The default constructor reads the file that DefaultFile() names at that moment, so the
    // variable has to be set first.
    const ConfigurationManager fromEnvironment;
    EXPECT_EQ(3u, fromEnvironment.InternalGet<unsigned int>(RolloverKey, 24u));

    const boost::filesystem::path builtIn = ConfigurationManagerTestSupport::BuiltInConfigurationFile();
    // An empty value must count like none at all: this and the boost::none below both lead to the
    // built-in path.
    environment.Set("TORVEX_CONFIG", std::string());
    EXPECT_EQ(builtIn, ConfigurationManager::DefaultFile());
    environment.Set("TORVEX_CONFIG", boost::none);
    EXPECT_EQ(builtIn, ConfigurationManager::DefaultFile());
}

TEST_F(ConfigurationManagerTest, MalformedDefaultFileLeavesTheServiceUncreated)
{
    const boost::filesystem::path file = folder.WriteFile("bad.conf", "broken\n");
    ScopedEnvironment environment;
    environment.Set("TORVEX_CONFIG", file.string());
    // The exception leaves no half-made instance behind. The next call tries again and reads the
    // file, repaired in between, which is why it gives 8.
    EXPECT_THROW(ConfigurationManager::Instance(), ConfigurationErrorsException);

    folder.WriteFile("bad.conf", "Torvex.Application.LogRolloverHours=8\n");
    EXPECT_EQ(8u, ConfigurationManager::Instance().InternalGet<unsigned int>(RolloverKey, 24u));
}
