/*
 * Exercises opening keys and reading values from files through to the caller: a test writes a hive
 * file into its temporary folder, the store finds that folder through an environment variable, and
 * the test checks the value, code or exception that comes back. The fixture sets up log capture
 * before the variable and adds the format header to each hive file it writes. Failures come in two
 * forms, an overload that fills an error code and one that throws with the key path and value
 * name. Tests without the fixture check hive handles, names and error texts, which need no files.
 */
#include "LogCapture.h"
#include "Registry/Hive.h"
#include "Registry/RegistryAccess.h"
#include "Registry/RegistryErrorCategory.h"
#include "Registry/RegistryException.h"
#include "Registry/RegistryKey.h"
#include "Registry/RegistryKeyHandle.h"
#include "Registry/RegistryStorePosix.h"
#include "Registry/RegistryValue.h"
#include "Support/ScopedEnvironment.h"
#include "Support/TestFolder.h"
#include "Core/ErrorInfo.h"

#include <boost/exception/get_error_info.hpp>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

using namespace Torvex::Registry;
using namespace Torvex::Test;

namespace {

const std::string Header = "Windows Registry Editor Version 5.00\r\n";

// Hex list of bytes for a value line.
std::string HexList(const std::vector<std::uint8_t>& bytes)
{
    static const char digits[] = "0123456789abcdef";
    std::string text;
    for (std::size_t i = 0; i < bytes.size(); ++i)
    {
        // The comma goes before each byte but the first, so the list never ends in a comma, which
        // the reader would reject as an empty byte. An empty vector gives empty text, valid after
        // "hex:".
        if (i != 0)
        {
            text += ',';
            // Breaks the line before bytes 20, 40 and so on, after the comma. With 21 bytes the
            // first line holds twenty pairs, a comma and a backslash, and the last pair follows on
            // an indented line.
            if (i % 20 == 0)
            {
                text += "\\\r\n  ";
            }
        }
        // High digit first: 0xAB gives "a", then "b".
        text += digits[bytes[i] >> 4];
        text += digits[bytes[i] & 0xF];
    }
    return text;
}

// A store folder with HKEY_LOCAL_MACHINE.reg, used through TORVEX_REGISTRY_DIR.
class RegistryKeyTest : public ::testing::Test
{
protected:
    RegistryKeyTest()
    {
        // Comes first because opening a key can write to the log. The instance is shared by the
        // whole process, so entries of earlier tests stay in its text; tests that search the log
        // include their own folder's path in what they look for.
        RegistryTest::LogCapture::Instance();
        environment_.Set("TORVEX_REGISTRY_DIR", folder_.Path().string());
    }

    // Writes the whole file anew, so a second call for the same hive replaces the first body
    // instead of adding to it. The hive has to be the full name, since the store looks for a file
    // called after it.
    void WriteHive(const std::string& body, const char* hive = "HKEY_LOCAL_MACHINE")
    {
        folder_.WriteFile(std::string(hive) + ".reg", Header + body);
    }

    // Declared before environment_ and so destroyed after it: the folder outlives the object that
    // set the variable naming it.
    TestFolder folder_;
    ScopedEnvironment environment_;
};

} // namespace

TEST(HiveTest, HandlesAndNamesOfThePredefinedRoots)
{
    const struct
    {
        // An int rather than Hive, so that the table can hold 9 and -1, which are no hives and
        // must give handle 0 and an empty name.
        int hive;
        // The 32-bit root handles sign-extended to 64 bits, so the table needs a 64-bit uintptr_t.
        // They do not follow the enumeration: 5 has ...50 and 7 has ...05, so a handle cannot be
        // computed by adding the hive's number to the first one.
        std::uintptr_t handle;
        const wchar_t* name;
    } cases[] = {
        {0, 0xFFFFFFFF80000000u, L"HKEY_CLASSES_ROOT"},  {1, 0xFFFFFFFF80000001u, L"HKEY_CURRENT_USER"},
        {2, 0xFFFFFFFF80000002u, L"HKEY_LOCAL_MACHINE"}, {3, 0xFFFFFFFF80000003u, L"HKEY_USERS"},
        {4, 0xFFFFFFFF80000004u, L"HKEY_PERFORMANCE_DATA"}, {5, 0xFFFFFFFF80000050u, L"HKEY_PERFORMANCE_TEXT"},
        {6, 0xFFFFFFFF80000060u, L"HKEY_PERFORMANCE_NLSTEXT"}, {7, 0xFFFFFFFF80000005u, L"HKEY_CURRENT_CONFIG"},
        {8, 0xFFFFFFFF80000006u, L"HKEY_DYN_DATA"},       {9, 0, L""},
        {-1, 0, L""},
    };
    for (const auto& expected : cases)
    {
        SCOPED_TRACE(expected.hive);
        const auto hive = static_cast<Hive>(expected.hive);
        EXPECT_EQ(expected.handle, GetHiveHandle(hive));
        EXPECT_EQ(expected.name, GetHiveName(hive));
        // For the two numbers that are no hives this looks up handle 0, which must have no name
        // either.
        EXPECT_EQ(expected.name, GetHiveNameFromHandle(expected.handle));
    }
}

TEST(RegistryErrorCategoryTest, NamedRegistryWithTheRegistrysTexts)
{
    EXPECT_STREQ("registry", GetRegistryErrorCategory().name());
    const struct
    {
        // 4242 has no text of its own; the message must then carry the number, so that it is not
        // lost to whoever reads it.
        int value;
        const char* text;
    } cases[] = {
        {0, "The operation completed successfully."},
        {2, "The system cannot find the file specified."},
        {5, "Access is denied."},
        {222, "The file type being saved or retrieved has been blocked."},
        {234, "More data is available."},
        {1009, "The configuration registry database is corrupt."},
        {4242, "Unknown registry error 4242."},
    };
    for (const auto& expected : cases)
    {
        EXPECT_EQ(expected.text, MakeRegistryErrorCode(expected.value).message());
    }
}

TEST_F(RegistryKeyTest, MissingKeyThrowsWithHiveAndPathAndEmptyValueName)
{
    WriteHive("[HKEY_LOCAL_MACHINE\\Software\\Other]\r\n");
    try
    {
        RegistryKey::OpenExisting(Hive::LocalMachine, L"Software\\Torvex", RegistryAccess::GenericRead);
        FAIL() << "no exception";
    }
    catch (const RegistryException& error)
    {
        EXPECT_EQ(L"HKEY_LOCAL_MACHINE\\Software\\Torvex", error.GetKeyPath());
        EXPECT_EQ(L"", error.GetValueName());
        const std::string text = error.what();
        EXPECT_NE(std::string::npos, text.find("\nThe system cannot find the file specified. (registry:2)\nStack Trace:\n"))
            << text;
        // The value name is empty but keeps its line, hence the two line breaks at the end.
        const std::string names = "\nHKEY_LOCAL_MACHINE\\Software\\Torvex\n\n";
        // The last match starting at the text's size less its own length means that the text ends
        // with the names. If they were absent, rfind would return npos and the comparison would
        // fail.
        EXPECT_EQ(text.size() - names.size(), text.rfind(names)) << text;
    }

    boost::system::error_code error;
    EXPECT_FALSE(RegistryKey::OpenExisting(Hive::LocalMachine, L"Software\\Torvex", RegistryAccess::KeyRead, error));
    EXPECT_EQ(MakeRegistryErrorCode(2), error);
}

TEST_F(RegistryKeyTest, OpenResultsForHiveFilesAndAccess)
{
    WriteHive("[HKEY_LOCAL_MACHINE\\Software\\Torvex]\r\n");
    // Three states of hive file are set up here: a good one for hive 2, one in the wrong format
    // for hive 3, and none for hive 1.
    folder_.WriteFile("HKEY_USERS.reg", "not a registry file\n");
    const struct
    {
        const char* name;
        int hive;
        const wchar_t* path;
        unsigned long access;
        // 0 is success, 2 a missing key or a missing hive file, 5 a request for write access even
        // where the key exists, 6 a number that is no hive and 1009 a file not in the format. An
        // empty path does not avoid reading the file: it gives 2 and 1009 as well.
        int result;
    } cases[] = {
        {"present key", 2, L"Software\\Torvex", RegistryAccess::GenericRead, 0},
        {"parent made by the section", 2, L"Software", RegistryAccess::KeyRead, 0},
        {"letter case differs", 2, L"SOFTWARE\\torvex", RegistryAccess::KeyRead, 0},
        {"missing hive file", 1, L"Software", RegistryAccess::KeyRead, 2},
        {"missing hive file, empty path", 1, L"", RegistryAccess::KeyRead, 2},
        {"file not in the format", 3, L"", RegistryAccess::KeyRead, 1009},
        {"no such hive", 42, L"Software", RegistryAccess::KeyRead, 6},
        {"write access", 2, L"Software\\Torvex", RegistryAccess::KeyRead | RegistryAccess::KeySetValue, 5},
        {"generic write", 2, L"", RegistryAccess::GenericWrite, 5},
        {"deeper than the store", 2, L"Software\\Torvex\\Sub", RegistryAccess::KeyRead, 2},
    };
    for (const auto& expected : cases)
    {
        SCOPED_TRACE(expected.name);
        // Starts as an unrelated error, so that a successful open has to clear it and cannot pass
        // by leaving it untouched.
        boost::system::error_code error(99, boost::system::generic_category());
        const auto key = RegistryKey::OpenExisting(static_cast<Hive>(expected.hive), expected.path, expected.access, error);
        EXPECT_EQ(MakeRegistryErrorCode(expected.result), error);
        // A key comes back exactly when the result is 0, so callers may test either one.
        EXPECT_EQ(expected.result == 0, static_cast<bool>(key));
    }
}

// Empty path parts are skipped when a key is opened, although the same parts in a section line of
// a file are rejected. The key's name still keeps the path as it was given: "\Software\Torvex\" is
// joined to the hive's name with one more backslash, which makes two in a row.
TEST_F(RegistryKeyTest, EmptyComponentsStayOnTheSameKey)
{
    WriteHive("[HKEY_LOCAL_MACHINE\\Software\\Torvex]\r\n\"V\"=\"here\"\r\n");
    const struct
    {
        const wchar_t* path;
        const wchar_t* keyName;
    } cases[] = {
        {L"Software\\Torvex", L"HKEY_LOCAL_MACHINE\\Software\\Torvex"},
        {L"Software\\\\Torvex", L"HKEY_LOCAL_MACHINE\\Software\\\\Torvex"},
        {L"\\Software\\Torvex\\", L"HKEY_LOCAL_MACHINE\\\\Software\\Torvex\\"},
    };
    for (const auto& expected : cases)
    {
        const auto key = RegistryKey::OpenExisting(Hive::LocalMachine, expected.path, RegistryAccess::GenericRead);
        EXPECT_EQ(expected.keyName, key->GetKeyName());
        EXPECT_EQ(L"here", key->GetExistingValue(L"V")->GetString());
    }

    // With an empty path no separator is added, so the root's name is the hive's name alone.
    const auto root = RegistryKey::OpenExisting(Hive::LocalMachine, L"", RegistryAccess::GenericRead);
    EXPECT_EQ(L"HKEY_LOCAL_MACHINE", root->GetKeyName());
}

TEST_F(RegistryKeyTest, MissingValueThrowsWithKeyAndValueName)
{
    WriteHive("[HKEY_LOCAL_MACHINE\\Software\\Torvex]\r\n\"Present\"=\"x\"\r\n");
    const auto key = RegistryKey::OpenExisting(Hive::LocalMachine, L"Software\\Torvex", RegistryAccess::GenericRead);
    try
    {
        key->GetExistingValue(L"NUVCertFile");
        FAIL() << "no exception";
    }
    catch (const RegistryException& error)
    {
        EXPECT_EQ(L"HKEY_LOCAL_MACHINE\\Software\\Torvex", error.GetKeyPath());
        EXPECT_EQ(L"NUVCertFile", error.GetValueName());
        const std::string text = error.what();
        // Both names are filled in here, and the text must end with them, each on its own line.
        const std::string names = "\nHKEY_LOCAL_MACHINE\\Software\\Torvex\nNUVCertFile\n";
        EXPECT_NE(std::string::npos, text.find("(registry:2)\nStack Trace:\n")) << text;
        EXPECT_EQ(text.size() - names.size(), text.rfind(names)) << text;
    }
    boost::system::error_code error;
    EXPECT_FALSE(key->GetExistingValue(L"Missing", error));
    EXPECT_EQ(MakeRegistryErrorCode(2), error);
    // The file spells the name "Present", so this finds it without regard to case. The error still
    // holds 2 from the missing value, and the next check proves that success resets it.
    EXPECT_TRUE(key->GetExistingValue(L"PRESENT", error));
    EXPECT_EQ(MakeRegistryErrorCode(0), error);
    // The value is named as the caller asked for it, not as the file spells it.
    EXPECT_EQ(L"PRESENT", key->GetExistingValue(L"PRESENT")->GetName());
}

// GetString drops one terminator if there is one and keeps other zeros. TwoZeros stores a, b, 0, 0
// and gives three characters, "ab" and a zero. OddByte has seven bytes: the lone last byte is
// ignored, and then the zero before it is dropped, leaving "ab". Types 1 and 2 give text, with
// %HOME% left unexpanded; the types 3, 4 and 7 tried here give 222.
TEST_F(RegistryKeyTest, GetStringTerminatorAndTypeRules)
{
    WriteHive("[HKEY_LOCAL_MACHINE\\K]\r\n"
              "\"Terminated\"=\"abc\"\r\n"
              "\"TwoZeros\"=hex(1):61,00,62,00,00,00,00,00\r\n"
              "\"Unterminated\"=hex(1):61,00,62,00\r\n"
              "\"Embedded\"=hex(1):61,00,00,00,62,00\r\n"
              "\"OddByte\"=hex(1):61,00,62,00,00,00,63\r\n"
              "\"OnlyZero\"=hex(1):00,00\r\n"
              "\"Empty\"=hex(1):\r\n"
              "\"Expand\"=hex(2):25,00,48,00,4f,00,4d,00,45,00,25,00,00,00\r\n"
              "@=\"default\"\r\n"
              "\"Dword\"=dword:00000001\r\n"
              "\"Binary\"=hex:61,00\r\n"
              "\"Multi\"=hex(7):61,00,00,00,00,00\r\n");
    const auto key = RegistryKey::OpenExisting(Hive::LocalMachine, L"K", RegistryAccess::GenericRead);
    const struct
    {
        const wchar_t* name;
        int result;
        // A wstring built with an explicit length where needed, because a plain literal would be
        // cut at its first embedded zero.
        std::wstring text;
    } cases[] = {
        {L"Terminated", 0, L"abc"},
        {L"TwoZeros", 0, std::wstring(L"ab\0", 3)},
        {L"Unterminated", 0, L"ab"},
        {L"Embedded", 0, std::wstring(L"a\0b", 3)},
        {L"OddByte", 0, L"ab"},
        {L"OnlyZero", 0, L""},
        {L"Empty", 0, L""},
        {L"Expand", 0, L"%HOME%"},
        {L"", 0, L"default"},
        {L"Dword", 222, L""},
        {L"Binary", 222, L""},
        {L"Multi", 222, L""},
    };
    for (const auto& expected : cases)
    {
        // Copies the wide characters to char one at a time, which is enough for the ASCII names in
        // the table.
        SCOPED_TRACE(std::string(expected.name, expected.name + std::wcslen(expected.name)));
        // Succeeds for every row, also for those of the wrong type: the type is checked only when
        // the text is asked for.
        const auto value = key->GetExistingValue(expected.name);
        boost::system::error_code error;
        EXPECT_EQ(expected.text, value->GetString(error));
        EXPECT_EQ(MakeRegistryErrorCode(expected.result), error);
        if (expected.result == 0)
        {
            EXPECT_EQ(expected.text, value->GetString());
        }
        else
        {
            try
            {
                value->GetString();
                ADD_FAILURE() << "no exception";
            }
            catch (const RegistryException& thrown)
            {
                // The value reports the names of the key it was read from, so the exception is
                // complete without the caller adding anything.
                EXPECT_EQ(L"HKEY_LOCAL_MACHINE\\K", thrown.GetKeyPath());
                EXPECT_EQ(expected.name, thrown.GetValueName());
                EXPECT_NE(std::string::npos, std::string(thrown.what()).find("(registry:222)"));
            }
        }
    }
}

TEST_F(RegistryKeyTest, ValuesOfAnySizeAreReadCompletely)
{
    // Covers no data at all, a single byte, both sides of 256 and a size beyond the 16-bit range.
    const std::size_t sizes[] = {0, 1, 255, 256, 257, 1000, 70000};
    std::string body = "[HKEY_LOCAL_MACHINE\\K]\r\n";
    std::vector<std::vector<std::uint8_t>> data;
    for (const std::size_t size : sizes)
    {
        std::vector<std::uint8_t> bytes(size);
        for (std::size_t i = 0; i < size; ++i)
        {
            // Neighbouring bytes differ by 7, so a lost or shifted byte shows up. Adding the size
            // makes the sizes start differently: for 255 the first bytes are FF and 06, since 7 +
            // 255 = 262 and 262 - 256 = 6.
            bytes[i] = static_cast<std::uint8_t>((i * 7 + size) & 0xFF);
        }
        body += "\"V" + std::to_string(size) + "\"=hex:" + HexList(bytes) + "\r\n";
        data.push_back(bytes);
    }
    // All values go into one body and are written once, since a second WriteHive would replace the
    // first.
    WriteHive(body);
    const auto key = RegistryKey::OpenExisting(Hive::LocalMachine, L"K", RegistryAccess::GenericRead);
    for (std::size_t i = 0; i < data.size(); ++i)
    {
        SCOPED_TRACE(sizes[i]);
        const auto value = key->GetExistingValue(L"V" + std::to_wstring(sizes[i]));
        EXPECT_EQ(3u, value->GetType());
        const auto view = value->GetData();
        // Comparing whole vectors checks the size as well as the bytes; for size 0 the range is
        // empty.
        EXPECT_EQ(data[i], std::vector<std::uint8_t>(view.data, view.data + view.size));
    }
}

TEST_F(RegistryKeyTest, StoreReportsMoreDataWithTheSizeNeeded)
{
    WriteHive("[HKEY_LOCAL_MACHINE\\K]\r\n\"V\"=\"12345\"\r\n");
    std::unique_ptr<RegistryKeyHandle> handle;
    // An ASSERT, because the handle is dereferenced below and is only usable after a result of 0.
    ASSERT_EQ(0, RegistryStorePosix::OpenKey(GetHiveHandle(Hive::LocalMachine), L"K", RegistryAccess::KeyRead, handle));
    std::uint8_t buffer[12] = {};
    std::uint32_t type = 0;
    const struct
    {
        std::uint32_t capacity;
        int result;
        std::uint32_t size;
    } cases[] = {{0, 234, 12}, {11, 234, 12}, {12, 0, 12}, {sizeof(buffer), 0, 12}};
    for (const auto& expected : cases)
    {
        // The size goes in as the buffer's capacity and comes out as the size of the data, also
        // when the result is 234. "12345" takes five characters and a terminator, 12 bytes, so a
        // capacity of 11 fails and still reports 12.
        std::uint32_t size = expected.capacity;
        EXPECT_EQ(expected.result, RegistryStorePosix::QueryValue(*handle, L"V", type, buffer, size));
        EXPECT_EQ(expected.size, size);
    }
    EXPECT_EQ(1u, type);
    // The fifth character starts at byte 4 * 2 = 8, which shows that the data was copied to its
    // end.
    EXPECT_EQ('5', buffer[8]);
}

TEST_F(RegistryKeyTest, ValueKeepsItsKeyOpen)
{
    WriteHive("[HKEY_LOCAL_MACHINE\\K]\r\n\"V\"=\"x\"\r\n");
    boost::shared_ptr<RegistryValue> value;
    boost::weak_ptr<RegistryKey> weakKey;
    {
        const auto key = RegistryKey::OpenExisting(Hive::LocalMachine, L"K", RegistryAccess::GenericRead);
        weakKey = key;
        value = key->GetExistingValue(L"V");
    }
    // The local pointer went away with the block, so only the value can be keeping the key alive.
    EXPECT_FALSE(weakKey.expired());
    EXPECT_EQ(L"HKEY_LOCAL_MACHINE\\K", value->GetKey()->GetKeyName());
    value.reset();
    // Once the value is gone no other owner is left, so nothing else, such as a cache, holds on to
    // the key.
    EXPECT_TRUE(weakKey.expired());
}

TEST_F(RegistryKeyTest, KeySeesTheFileAsItWasWhenOpened)
{
    WriteHive("[HKEY_LOCAL_MACHINE\\K]\r\n\"V\"=\"old\"\r\n");
    const auto key = RegistryKey::OpenExisting(Hive::LocalMachine, L"K", RegistryAccess::GenericRead);
    // The new body has the same length as the old one, so a change in file size cannot be what
    // makes the second open see it. The key already open must keep its own copy of the contents.
    WriteHive("[HKEY_LOCAL_MACHINE\\K]\r\n\"V\"=\"new\"\r\n");
    EXPECT_EQ(L"old", key->GetExistingValue(L"V")->GetString());
    EXPECT_EQ(L"new", RegistryKey::OpenExisting(Hive::LocalMachine, L"K", RegistryAccess::GenericRead)
                          ->GetExistingValue(L"V")
                          ->GetString());
}

TEST_F(RegistryKeyTest, MalformedFileIsResult1009WithFileAndLineInTheLog)
{
    WriteHive("[HKEY_LOCAL_MACHINE\\K]\r\n\"V\"=hex:0,1\r\n");
    boost::system::error_code error;
    EXPECT_FALSE(RegistryKey::OpenExisting(Hive::LocalMachine, L"K", RegistryAccess::GenericRead, error));
    EXPECT_EQ(MakeRegistryErrorCode(1009), error);
    const std::string log = RegistryTest::LogCapture::Instance().Text();
    // The path of this test's own folder is part of the text, so an entry logged by another test
    // cannot match.
    const std::string expected = "[RegistryStore] The registry file is not in the registry export format (" +
                                 (folder_.Path() / "HKEY_LOCAL_MACHINE.reg").string() +
                                 ", line 3): a byte in a hex list needs exactly two hex digits";
    EXPECT_NE(std::string::npos, log.find(expected)) << log;
}

// The throwing form carries why the store file could not be read, for the operator, and the file.
TEST_F(RegistryKeyTest, FailureToReadTheStoreCarriesTheReasonAndTheFile)
{
    WriteHive("[HKEY_LOCAL_MACHINE\\K]\r\n\"V\"=hex:0,1\r\n");
    try
    {
        RegistryKey::OpenExisting(Hive::LocalMachine, L"K", RegistryAccess::GenericRead);
        FAIL() << "no exception";
    }
    catch (const RegistryException& failure)
    {
        // get_error_info returns null when the exception carries no such item, so both pointers
        // are checked before they are dereferenced.
        const std::string* reason = boost::get_error_info<Torvex::Core::TagOperatorReason>(failure);
        const boost::filesystem::path* file = boost::get_error_info<Torvex::Core::TagErrorPath>(failure);
        ASSERT_NE(nullptr, reason);
        ASSERT_NE(nullptr, file);
        EXPECT_NE(std::string::npos, reason->find("a byte in a hex list needs exactly two hex digits")) << *reason;
        EXPECT_EQ(folder_.Path() / "HKEY_LOCAL_MACHINE.reg", *file);
    }
}

TEST_F(RegistryKeyTest, UnreadableHiveFileIsAccessDenied)
{
    // A folder in place of the file cannot be read, also by root.
    boost::filesystem::create_directory(folder_.Path() / "HKEY_CURRENT_USER.reg");
    boost::system::error_code error;
    // The empty path names the root, so the result comes from reading the hive file and not from a
    // missing key.
    EXPECT_FALSE(RegistryKey::OpenExisting(Hive::CurrentUser, L"", RegistryAccess::KeyRead, error));
    EXPECT_EQ(MakeRegistryErrorCode(5), error);
    // The end of the entry is the system's own text for an attempt to read a folder, so the log
    // has to pass on the cause, which the code 5 alone does not tell.
    EXPECT_NE(std::string::npos,
              RegistryTest::LogCapture::Instance().Text().find("[RegistryStore] Cannot read the registry file " +
                                                              (folder_.Path() / "HKEY_CURRENT_USER.reg").string() +
                                                              ": Is a directory"));
}

TEST_F(RegistryKeyTest, FileWithoutReadPermissionIsAccessDenied)
{
    if (geteuid() == 0)
    {
        GTEST_SKIP() << "root reads files regardless of their permissions";
    }
    WriteHive("[HKEY_LOCAL_MACHINE\\K]\r\n");
    // Removes all permissions from the file alone. The folder keeps its own, so the file can still
    // be deleted with it afterwards.
    ASSERT_EQ(0, chmod((folder_.Path() / "HKEY_LOCAL_MACHINE.reg").c_str(), 0));
    boost::system::error_code error;
    EXPECT_FALSE(RegistryKey::OpenExisting(Hive::LocalMachine, L"K", RegistryAccess::KeyRead, error));
    EXPECT_EQ(MakeRegistryErrorCode(5), error);
}

TEST_F(RegistryKeyTest, DefaultFolderIsUsedWithoutTheVariable)
{
    // The fixture's constructor has already set the variable, so it has to be taken away again
    // here. Only the path is compared and no key is opened, so the test does not depend on what
    // that folder holds.
    environment_.Set("TORVEX_REGISTRY_DIR", boost::none);
    EXPECT_EQ(boost::filesystem::path("/etc/torvex/registry/HKEY_LOCAL_MACHINE.reg"),
              RegistryStorePosix::GetHiveFile(L"HKEY_LOCAL_MACHINE"));
}
