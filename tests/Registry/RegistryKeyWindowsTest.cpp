/*
 * Checks reading of the real Windows registry against data written with direct system calls, so
 * the code under test never prepares its own input. The fixture creates a fresh key, SetValue
 * stores raw bytes of a chosen type in it, and the key is then opened by path and its values are
 * compared. Failures are checked in both reporting styles: the overloads that fill an error code
 * and those that throw RegistryException.
 */
#include "Registry/Hive.h"
#include "Registry/RegistryAccess.h"
#include "Registry/RegistryErrorCategory.h"
#include "Registry/RegistryException.h"
#include "Registry/RegistryKey.h"
#include "Registry/RegistryValue.h"
#include "Core/HandleWindows.h"

#include <boost/exception/get_error_info.hpp>
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <cstdint>
#include <cwchar>
#include <string>
#include <vector>

using namespace Torvex::Registry;

namespace {

// Error codes compare equal only when value and category both match, so a comparison with this
// result also proves the system category.
boost::system::error_code SystemError(int value)
{
    return boost::system::error_code(value, boost::system::system_category());
}

// Spells out the stored form, low byte first, so that a test decides how many terminators there
// are: L"ab" with one terminator gives 61 00 62 00 00 00. A wchar_t is one UTF-16 unit on Windows,
// so surrogate pairs need no extra step.
std::vector<std::uint8_t> Utf16Bytes(const std::wstring& text, std::size_t terminators)
{
    std::vector<std::uint8_t> bytes;
    for (std::size_t i = 0; i < text.size() + terminators; ++i)
    {
        const wchar_t unit = i < text.size() ? text[i] : L'\0';
        bytes.push_back(static_cast<std::uint8_t>(unit & 0xFF));
        bytes.push_back(static_cast<std::uint8_t>((unit >> 8) & 0xFF));
    }
    return bytes;
}

// A key of its own below HKEY_CURRENT_USER\Software for each test, written with the system's
// registry calls and deleted with everything below it afterwards.
class RegistryKeyWindowsTest : public ::testing::Test
{
protected:
    // The process id keeps simultaneous runs apart and the counter keeps the tests of one run
    // apart.
    RegistryKeyWindowsTest()
        : path_(L"Software\\QuorvelRegistryTest" + std::to_wstring(GetCurrentProcessId()) + L"\\" +
                std::to_wstring(++counter_)),
          key_(Create(path_))
    {
    }

    // Members are destroyed after this body, so key_ is still open here; Windows drops a deleted
    // key for good when its last handle closes.
    ~RegistryKeyWindowsTest() override { RegDeleteTreeW(HKEY_CURRENT_USER, path_.c_str()); }

    static HKEY Create(const std::wstring& path)
    {
        HKEY key = nullptr;
        const LONG result = RegCreateKeyExW(HKEY_CURRENT_USER, path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                                            &key, nullptr);
        // An ASSERT cannot be used in a function that returns a value, so a failure is recorded
        // and the null handle is returned.
        EXPECT_EQ(ERROR_SUCCESS, result);
        return key;
    }

    // The bytes go in exactly as given, without a terminator being added, and the size counts
    // bytes, not characters. A failed ASSERT leaves only this helper; the calling test goes on.
    void SetValue(const wchar_t* name, DWORD type, const std::vector<std::uint8_t>& bytes)
    {
        ASSERT_EQ(ERROR_SUCCESS, RegSetValueExW(key_.get(), name, 0, type, bytes.empty() ? nullptr : bytes.data(),
                                                static_cast<DWORD>(bytes.size())));
    }

    boost::shared_ptr<RegistryKey> Open() const
    {
        return RegistryKey::OpenExisting(Hive::CurrentUser, path_, RegistryAccess::GenericRead);
    }

    static int counter_;
    // Must stay declared before key_, whose initializer already reads it.
    std::wstring path_;
    Torvex::Core::RegistryKeyOwnerWindows key_;
};

int RegistryKeyWindowsTest::counter_ = 0;

} // namespace

TEST_F(RegistryKeyWindowsTest, MissingKeyThrowsSystemErrorWithHiveAndPath)
{
    const std::wstring missing = path_ + L"\\Missing";
    try
    {
        RegistryKey::OpenExisting(Hive::CurrentUser, missing, RegistryAccess::GenericRead);
        FAIL() << "no exception";
    }
    catch (const RegistryException& error)
    {
        EXPECT_EQ(L"HKEY_CURRENT_USER\\" + missing, error.GetKeyPath());
        EXPECT_EQ(L"", error.GetValueName());
        const std::string text = error.what();
        // ERROR_FILE_NOT_FOUND is 2, and the text must name the category beside the number.
        EXPECT_NE(std::string::npos, text.find("(system:2)")) << text;
    }

    boost::system::error_code error;
    EXPECT_FALSE(RegistryKey::OpenExisting(Hive::CurrentUser, missing, RegistryAccess::KeyRead, error));
    EXPECT_EQ(SystemError(ERROR_FILE_NOT_FOUND), error);
    EXPECT_EQ(&boost::system::system_category(), &error.category());
}

TEST_F(RegistryKeyWindowsTest, OpenResultsAndKeyNames)
{
    SetValue(L"V", REG_SZ, Utf16Bytes(L"here", 1));
    // Replaces the eight characters of "Software" with the same word in capitals and keeps the
    // rest.
    const std::wstring upper = L"SOFTWARE" + path_.substr(8);
    std::wstring doubled = path_;
    // Doubles only the first backslash, the one after "Software".
    doubled.insert(doubled.find(L'\\'), L"\\");
    const struct
    {
        const char* name;
        // An int rather than a Hive, so that the table can hold 42, for which no hive exists.
        int hive;
        std::wstring path;
        unsigned long access;
        int result;
        bool readsValue;
    } cases[] = {
        {"generic read", 1, path_, RegistryAccess::GenericRead, 0, true},
        {"key read", 1, path_, RegistryAccess::KeyRead, 0, true},
        {"letter case differs", 1, upper, RegistryAccess::KeyRead, 0, true},
        {"doubled backslash", 1, doubled, RegistryAccess::KeyRead, 0, true},
        {"leading and trailing backslash", 1, L"\\" + path_ + L"\\", RegistryAccess::KeyRead, 0, true},
        {"hive root", 1, L"", RegistryAccess::KeyRead, 0, false},
        {"parent", 1, L"Software", RegistryAccess::KeyRead, 0, false},
        {"deeper than present", 1, path_ + L"\\Sub\\Deeper", RegistryAccess::KeyRead, ERROR_FILE_NOT_FOUND, false},
        {"no such hive", 42, L"Software", RegistryAccess::KeyRead, ERROR_INVALID_HANDLE, false},
    };
    for (const auto& expected : cases)
    {
        SCOPED_TRACE(expected.name);
        // Starts with an unrelated error, so that a successful call has to clear it: one that left
        // it untouched would fail the comparison with 0.
        boost::system::error_code error(99, boost::system::generic_category());
        const auto key =
            RegistryKey::OpenExisting(static_cast<Hive>(expected.hive), expected.path, expected.access, error);
        EXPECT_EQ(SystemError(expected.result), error);
        ASSERT_EQ(expected.result == 0, static_cast<bool>(key));
        if (key)
        {
            // The name repeats the path as the caller spelled it, with its letter case and extra
            // backslashes; the hive root has no backslash after the hive name.
            const std::wstring name = L"HKEY_CURRENT_USER" + (expected.path.empty() ? L"" : L"\\" + expected.path);
            EXPECT_EQ(name, key->GetKeyName());
        }
        if (expected.readsValue)
        {
            // Finding the value proves that the differently spelled path reached this same key.
            EXPECT_EQ(L"here", key->GetExistingValue(L"V")->GetString());
        }
    }
}

// GetString drops at most one terminator, keeps other zeros and does not expand variables. For
// example "2" stored with two terminators comes back as two characters, "2" and a zero.
TEST_F(RegistryKeyWindowsTest, GetStringTerminatorAndTypeRules)
{
    // Five bytes, 61 00 62 00 41: the last one is half a character and must be ignored.
    std::vector<std::uint8_t> odd = Utf16Bytes(L"ab", 0);
    odd.push_back(0x41);
    const struct
    {
        const wchar_t* name;
        DWORD type;
        std::vector<std::uint8_t> bytes;
        int result;
        std::wstring text;
    } cases[] = {
        {L"terminated", REG_SZ, Utf16Bytes(L"C:\\certs\\a.pfx", 1), 0, L"C:\\certs\\a.pfx"},
        {L"two terminators", REG_SZ, Utf16Bytes(L"2", 2), 0, std::wstring(L"2\0", 2)},
        {L"no terminator", REG_SZ, Utf16Bytes(L"abc", 0), 0, L"abc"},
        {L"embedded zero", REG_SZ, Utf16Bytes(std::wstring(L"a\0b", 3), 1), 0, std::wstring(L"a\0b", 3)},
        {L"empty", REG_SZ, {}, 0, L""},
        {L"odd last byte", REG_SZ, odd, 0, L"ab"},
        {L"expand as stored", REG_EXPAND_SZ, Utf16Bytes(L"%SystemRoot%\\x.pfx", 1), 0, L"%SystemRoot%\\x.pfx"},
        {L"not ASCII", REG_SZ, Utf16Bytes(L"caf\u00e9 \u20ac", 1), 0, L"caf\u00e9 \u20ac"},
        {L"surrogate pair", REG_SZ, Utf16Bytes(L"C:\\\xD83D\xDE00.pfx", 1), 0, L"C:\\\xD83D\xDE00.pfx"},
        {L"dword", REG_DWORD, {1, 0, 0, 0}, ERROR_BAD_FILE_TYPE, L""},
        {L"binary", REG_BINARY, Utf16Bytes(L"x", 1), ERROR_BAD_FILE_TYPE, L""},
        {L"multi", REG_MULTI_SZ, Utf16Bytes(L"x", 2), ERROR_BAD_FILE_TYPE, L""},
    };
    for (const auto& value : cases)
    {
        SetValue(value.name, value.type, value.bytes);
    }
    const auto key = Open();
    for (const auto& expected : cases)
    {
        SCOPED_TRACE(std::string(expected.name, expected.name + wcslen(expected.name)));
        const auto value = key->GetExistingValue(expected.name);
        EXPECT_EQ(expected.type, value->GetType());
        EXPECT_EQ(expected.name, value->GetName());
        // The system may store a string without a terminator with one added (Wine does); other
        // types keep exactly the bytes written.
        if (expected.type != REG_SZ && expected.type != REG_EXPAND_SZ)
        {
            ASSERT_EQ(expected.bytes.size(), value->GetData().size);
            EXPECT_TRUE(std::equal(expected.bytes.begin(), expected.bytes.end(), value->GetData().data));
        }

        boost::system::error_code error(99, boost::system::generic_category());
        // For a type that is not a string the text must be empty and the reason is in the error
        // code.
        EXPECT_EQ(expected.text, value->GetString(error));
        EXPECT_EQ(SystemError(expected.result), error);
        if (expected.result != 0)
        {
            try
            {
                value->GetString();
                ADD_FAILURE() << "no exception";
            }
            catch (const RegistryException& thrown)
            {
                EXPECT_EQ(L"HKEY_CURRENT_USER\\" + path_, thrown.GetKeyPath());
                EXPECT_EQ(expected.name, thrown.GetValueName());
                const auto* code = boost::get_error_info<Torvex::Core::TagErrorCode>(thrown);
                // Stops here when the exception carries no code, since the next line dereferences
                // the pointer.
                ASSERT_NE(nullptr, code);
                EXPECT_EQ(SystemError(ERROR_BAD_FILE_TYPE), *code);
            }
        }
    }
}

// The key itself exists, so the exception must name the value as well as the key, unlike the one
// for a missing key.
TEST_F(RegistryKeyWindowsTest, MissingValueReportsKeyAndValueName)
{
    const auto key = Open();
    boost::system::error_code error;
    EXPECT_FALSE(key->GetExistingValue(L"NUVCertFile", error));
    EXPECT_EQ(SystemError(ERROR_FILE_NOT_FOUND), error);
    try
    {
        key->GetExistingValue(L"NUVCertFile");
        FAIL() << "no exception";
    }
    catch (const RegistryException& thrown)
    {
        EXPECT_EQ(L"HKEY_CURRENT_USER\\" + path_, thrown.GetKeyPath());
        EXPECT_EQ(L"NUVCertFile", thrown.GetValueName());
    }
}

TEST_F(RegistryKeyWindowsTest, ValuesOfAnySizeAreReadCompletely)
{
    // With its terminator a text of n characters takes 2 * (n + 1) bytes: 127 gives 256, 128 gives
    // 258 and 70000 gives 140002.
    const std::size_t lengths[] = {127, 128, 129, 5000, 70000};
    for (const std::size_t length : lengths)
    {
        SCOPED_TRACE(length);
        std::wstring text;
        for (std::size_t i = 0; i < length; ++i)
        {
            // The running alphabet makes a lost or repeated piece visible, unless its length is a
            // multiple of 26.
            text += static_cast<wchar_t>(L'a' + i % 26);
        }
        SetValue(L"Long", REG_SZ, Utf16Bytes(text, 1));
        EXPECT_EQ(text, Open()->GetExistingValue(L"Long")->GetString());
    }
}

TEST_F(RegistryKeyWindowsTest, ValueKeepsItsKeyOpen)
{
    SetValue(L"A", REG_SZ, Utf16Bytes(L"first", 1));
    SetValue(L"B", REG_SZ, Utf16Bytes(L"second", 1));
    boost::shared_ptr<RegistryValue> value;
    {
        // The pointer returned by Open is a temporary that ends with this statement, so from here
        // on only the value can keep the key alive.
        value = Open()->GetExistingValue(L"A");
    }
    ASSERT_TRUE(value->GetKey());
    EXPECT_EQ(L"second", value->GetKey()->GetExistingValue(L"B")->GetString());
    EXPECT_EQ(L"first", value->GetString());
}

// A value object holds the data it was read with, while the open key shows the current state each
// time it is asked.
TEST_F(RegistryKeyWindowsTest, ValuesAreSnapshotsOfTheirReadTime)
{
    SetValue(L"V", REG_SZ, Utf16Bytes(L"before", 1));
    const auto key = Open();
    const auto before = key->GetExistingValue(L"V");
    SetValue(L"V", REG_SZ, Utf16Bytes(L"after", 1));
    EXPECT_EQ(L"before", before->GetString());
    EXPECT_EQ(L"after", key->GetExistingValue(L"V")->GetString());
}
