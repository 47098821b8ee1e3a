/*
 * Writes small .reg files into a folder named by TORVEX_REGISTRY_DIR, reads them with
 * VornTlsCertificateRegistryValues and checks which outputs change. The outputs start as "keep",
 * so a value the reader never touched can be told from one it set. A table covers present, absent
 * and unreadable stores, and a parameterized test covers values of the wrong type. A last test
 * checks that the file loader returns the bytes unchanged.
 */
#include "Registry/LogCapture.h"
#include "Registry/RegistryException.h"
#include "Support/ScopedEnvironment.h"
#include "Support/TestFolder.h"
#include "Core/ErrorInfo.h"
#include "Vorn/VornTlsCertificateFileLoader.h"
#include "Vorn/VornTlsCertificateRegistryValues.h"

#include <gtest/gtest.h>

#include <boost/exception/get_error_info.hpp>

#include <map>
#include <string>

using namespace Torvex::Vorn;

TEST(VornTlsCertificateRegistryValuesTest, WhatEachStoreLeavesInTheOutputs)
{
    RegistryTest::LogCapture::Instance();
    Torvex::Test::TestFolder folder;
    Torvex::Test::ScopedEnvironment environment;
    environment.Set("TORVEX_REGISTRY_DIR", folder.Path().string());

    // The key's section line ends the header, so value lines appended to it belong to that key.
    const std::string header = "Windows Registry Editor Version 5.00\n[HKEY_LOCAL_MACHINE\\Software\\Torvex]\n";
    const std::string file = "\"NUVCertFile\"=\"/c.pfx\"\n";
    const std::string pass = "\"NUVCertPass\"=\"QUJD\"\n";
    const std::string version = "\"NUVToolVer\"=\"2\"\n";
    // In the last three text columns "keep" means that the reader must not assign that output. The
    // password is expected exactly as stored, since this layer does not decode it, and the hex(2)
    // row, the .reg form of REG_EXPAND_SZ, expects its percent signs intact.
    const struct
    {
        const char* name;
        const char* store;  // nullptr: no hive file; "folder": a folder in its place
        std::string body;
        const wchar_t* file;
        const wchar_t* password;
        const wchar_t* version;
        bool throws = false;  // the store exists but cannot be read
    } cases[] = {
        {"all three", "", header + file + pass + version, L"/c.pfx", L"QUJD", L"2"},
        {"names in other case", "", header + "\"nuvcertfile\"=\"/c.pfx\"\n\"NUVCERTPASS\"=\"QUJD\"\n\"nuvToolVer\"=\"2\"\n", L"/c.pfx", L"QUJD", L"2"},
        {"expandable text is not expanded", "", header + file + pass + "\"NUVToolVer\"=hex(2):25,00,58,00,25,00,00,00\n", L"/c.pfx", L"QUJD", L"%X%"},
        {"no hive file", nullptr, "", L"keep", L"keep", L"keep"},
        {"key missing", "", "Windows Registry Editor Version 5.00\n[HKEY_LOCAL_MACHINE\\Software\\Other]\n", L"keep", L"keep", L"keep"},
        {"file not in the format", "", header + "\"NUVCertFile\"=\"open\n", L"keep", L"keep", L"keep", true},
        {"a folder in place of the file", "folder", "", L"keep", L"keep", L"keep", true},
        // A missing password or version is that value's own absence; only a missing file means no settings.
        {"password missing", "", header + file + version, L"/c.pfx", L"keep", L"2"},
        {"file missing", "", header + pass + version, L"keep", L"keep", L"keep"},
        {"version missing", "", header + file + pass, L"/c.pfx", L"QUJD", L"keep"},
    };
    for (const auto& expected : cases)
    {
        SCOPED_TRACE(expected.name);
        // Clears what the previous case left. The "password missing" case, for instance, writes a
        // file where the case before it made a folder, and "no hive file" needs the path to be
        // free. remove_all accepts a path that does not exist.
        boost::filesystem::remove_all(folder.Path() / "HKEY_LOCAL_MACHINE.reg");
        // The null check must come first, because a std::string cannot be built from a null
        // pointer.
        if (expected.store != nullptr && std::string(expected.store) == "folder")
        {
            boost::filesystem::create_directory(folder.Path() / "HKEY_LOCAL_MACHINE.reg");
        }
        else if (expected.store != nullptr)
        {
            folder.WriteFile("HKEY_LOCAL_MACHINE.reg", expected.body);
        }
        std::wstring certificateFile = L"keep";
        std::wstring password = L"keep";
        std::wstring toolVersion = L"keep";
        VornTlsCertificateRegistryValues values;
        if (expected.throws)
        {
            // The comparisons after this branch run for throwing cases too, so they also show that
            // a failed read left the outputs alone.
            EXPECT_THROW(values.ReadValues(certificateFile, password, toolVersion), Torvex::Registry::RegistryException);
        }
        else
        {
            values.ReadValues(certificateFile, password, toolVersion);
        }
        EXPECT_EQ(expected.file, certificateFile);
        EXPECT_EQ(expected.password, password);
        EXPECT_EQ(expected.version, toolVersion);
    }
}

namespace {

struct WrongTypeCase
{
    // Serves as the test's name suffix and also steers the test body: "Alone" in it leaves out the
    // values that are not damaged.
    const char* name;
    const char* valueName;
    std::string line;  // the value as the .reg file holds it
    const char* typeName;
};

// GoogleTest allows only letters, digits and underscores in these names and needs them unique, so
// the cases use names such as "FileDword" without spaces.
std::string WrongTypeName(const testing::TestParamInfo<WrongTypeCase>& info)
{
    return info.param.name;
}

class VornTlsCertificateRegistryValuesWrongTypeTest : public testing::TestWithParam<WrongTypeCase>
{
};

} // namespace

// A value of the wrong type is a damaged store, not a missing value: RegistryException with a
// reason that names the value, and every output left as it was, whichever value it is.
TEST_P(VornTlsCertificateRegistryValuesWrongTypeTest, IsADamagedStore)
{
    RegistryTest::LogCapture::Instance();
    Torvex::Test::TestFolder folder;
    Torvex::Test::ScopedEnvironment environment;
    environment.Set("TORVEX_REGISTRY_DIR", folder.Path().string());
    const std::map<std::string, std::string> good = {{"NUVCertFile", "\"NUVCertFile\"=\"/c.pfx\"\n"},
                                                     {"NUVCertPass", "\"NUVCertPass\"=\"QUJD\"\n"},
                                                     {"NUVToolVer", "\"NUVToolVer\"=\"2\"\n"}};
    std::string body = "Windows Registry Editor Version 5.00\n[HKEY_LOCAL_MACHINE\\Software\\Torvex]\n";
    // The map yields NUVCertFile, NUVCertPass, NUVToolVer in that order. "PasswordDword" therefore
    // writes the good file line, the damaged password line and the good version line, while
    // "PasswordAlone" writes the damaged line and nothing else. The latter shows that the type is
    // checked even without a file value, where good values would simply be ignored.
    for (const auto& value : good)
    {
        // The damaged value in place of its good form; "NUVCertFile" left out when it is not the
        // damaged one and the case says "alone".
        if (value.first == GetParam().valueName)
        {
            body += GetParam().line;
        }
        else if (std::string(GetParam().name).find("Alone") == std::string::npos)
        {
            body += value.second;
        }
    }
    folder.WriteFile("HKEY_LOCAL_MACHINE.reg", body);

    std::wstring certificateFile = L"keep";
    std::wstring password = L"keep";
    std::wstring toolVersion = L"keep";
    try
    {
        VornTlsCertificateRegistryValues().ReadValues(certificateFile, password, toolVersion);
        // Records the failure without leaving the test, so the outputs are still compared below.
        ADD_FAILURE() << "no exception";
    }
    catch (const Torvex::Registry::RegistryException& error)
    {
        const std::string* reason = boost::get_error_info<Torvex::Core::TagOperatorReason>(error);
        // The pointer is null when the exception carries no reason, so the test must stop here
        // before reading through it.
        ASSERT_NE(nullptr, reason);
        // For "FileDword" the full text is "stored value NUVCertFile is not text but REG_DWORD:
        // the stored settings are damaged".
        EXPECT_EQ("stored value " + std::string(GetParam().valueName) + " is not text but " + GetParam().typeName +
                      ": the stored settings are damaged",
                  *reason);
    }
    // The version cases are the strictest: file and password are good there, yet neither may reach
    // its output. ReadValues must have checked all three values before it assigns the first.
    EXPECT_EQ(L"keep", certificateFile);
    EXPECT_EQ(L"keep", password);
    EXPECT_EQ(L"keep", toolVersion);
}

// Each value is tried with more than one wrong type, because the reason has to name the type found
// as well as the value.
INSTANTIATE_TEST_SUITE_P(
    Values, VornTlsCertificateRegistryValuesWrongTypeTest,
    testing::Values(WrongTypeCase{"FileDword", "NUVCertFile", "\"NUVCertFile\"=dword:00000001\n", "REG_DWORD"},
                    WrongTypeCase{"FileMultiString", "NUVCertFile",
                                  "\"NUVCertFile\"=hex(7):2f,00,63,00,00,00,00,00\n", "REG_MULTI_SZ"},
                    WrongTypeCase{"FileBinary", "NUVCertFile", "\"NUVCertFile\"=hex:2f,63\n", "REG_BINARY"},
                    WrongTypeCase{"PasswordDword", "NUVCertPass", "\"NUVCertPass\"=dword:00000002\n", "REG_DWORD"},
                    WrongTypeCase{"PasswordBinary", "NUVCertPass", "\"NUVCertPass\"=hex:41\n", "REG_BINARY"},
                    WrongTypeCase{"PasswordMultiString", "NUVCertPass",
                                  "\"NUVCertPass\"=hex(7):41,00,00,00,00,00\n", "REG_MULTI_SZ"},
                    WrongTypeCase{"PasswordAlone", "NUVCertPass", "\"NUVCertPass\"=dword:00000002\n", "REG_DWORD"},
                    WrongTypeCase{"VersionDword", "NUVToolVer", "\"NUVToolVer\"=dword:00000002\n", "REG_DWORD"},
                    WrongTypeCase{"VersionQword", "NUVToolVer", "\"NUVToolVer\"=hex(b):02,00,00,00,00,00,00,00\n",
                                  "REG_QWORD"}),
    WrongTypeName);

TEST(VornTlsCertificateFileLoaderTest, LoadsTheWholeFile)
{
    Torvex::Test::TestFolder folder;
    // The explicit length keeps the zero byte in the third place. Without it the string would end
    // after two bytes, and a loader that stops at a zero would go unnoticed.
    const std::string bytes("\x30\x82\0\x01 binary", 10);
    VornTlsCertificateFileLoader loader;
    const auto buffer = loader.Load(folder.WriteFile("c.pfx", bytes));
    ASSERT_TRUE(buffer);
    // Built from Data() and Size(), so a wrong length fails the comparison as well as a wrong
    // byte.
    EXPECT_EQ(bytes, std::string(reinterpret_cast<const char*>(buffer->Data()), buffer->Size()));
}
