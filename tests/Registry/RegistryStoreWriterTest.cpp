/*
 * Checks that string values written by RegistryStoreWriterPosix land in a registry export file as
 * expected and leave the rest of it intact. Each test works in its own folder, announced through
 * TORVEX_REGISTRY_DIR, with one file for the local machine hive. Tests usually prepare that file
 * with WriteHive, call SetStringValues, then compare the whole file byte for byte; several also
 * read values back through RegistryKey, so that writer and reader are held to the same format.
 */
#include "LogCapture.h"
#include "Registry/RegistryAccess.h"
#include "Registry/RegistryErrorCategory.h"
#include "Registry/RegistryException.h"
#include "Registry/RegistryKey.h"
#include "Registry/RegistryStoreWriterPosix.h"
#include "Registry/RegistryValue.h"
#include "RegistryTestSupport.h"
#include "Support/FileContents.h"
#include "Support/ScopedEnvironment.h"
#include "Support/TestFolder.h"
#include "Core/ErrorInfo.h"

#include <boost/exception/get_error_info.hpp>

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <string>

using namespace Torvex::Registry;
using namespace Torvex::Test;

namespace {

class RegistryStoreWriterTest : public ::testing::Test
{
protected:
    // The store folder is only named here, not created, so that a test can show the writer
    // creating it.
    RegistryStoreWriterTest() : store_(folder_.Path() / "registry")
    {
        RegistryTest::LogCapture::Instance();
        environment_.Set("TORVEX_REGISTRY_DIR", store_.string());
    }

    boost::filesystem::path HiveFile() const { return store_ / "HKEY_LOCAL_MACHINE.reg"; }

    void WriteHive(const std::string& bytes) const
    {
        boost::filesystem::create_directories(store_);
        // The temporary stream closes at the end of the statement, so the bytes are in the file
        // before the writer opens it. Binary mode keeps the line breaks as given.
        std::ofstream(HiveFile().string(), std::ios::binary | std::ios::trunc) << bytes;
    }

    static std::wstring Read(const std::wstring& key, const std::wstring& name)
    {
        return RegistryKey::OpenExisting(Hive::LocalMachine, key, RegistryAccess::GenericRead)
            ->GetExistingValue(name)
            ->GetString();
    }

    // Counts the entries directly in the store; 1 means that only the hive file is there and no
    // working file was left beside it.
    std::size_t FilesInStore() const
    {
        return static_cast<std::size_t>(std::distance(boost::filesystem::directory_iterator(store_),
                                                      boost::filesystem::directory_iterator()));
    }

    TestFolder folder_;
    // Built from folder_, which therefore has to be declared first.
    boost::filesystem::path store_;
    ScopedEnvironment environment_;
};

mode_t Mode(const boost::filesystem::path& file)
{
    struct stat status
    {
    };
    EXPECT_EQ(0, ::stat(file.c_str(), &status));
    // The mask removes the file type and keeps the permission, set-id and sticky bits, so a
    // regular file compares as plain 0644.
    return status.st_mode & 07777;
}

} // namespace

TEST_F(RegistryStoreWriterTest, CreatesFolderFileAndKey)
{
    RegistryStoreWriterPosix::SetStringValues(Hive::LocalMachine, L"Software\\Torvex", {{L"A", L"one"}, {L"B", L""}});
    EXPECT_EQ("Windows Registry Editor Version 5.00\n"
              "\n"
              "[HKEY_LOCAL_MACHINE\\Software\\Torvex]\n"
              "\"A\"=\"one\"\n"
              "\"B\"=\"\"\n",
              ReadFile(HiveFile()));
    EXPECT_EQ(0644u, Mode(HiveFile()));
    // Written as "A" and read as "a": value names match without regard to case.
    EXPECT_EQ(L"one", Read(L"Software\\Torvex", L"a"));
    EXPECT_EQ(L"", Read(L"Software\\Torvex", L"B"));
    EXPECT_EQ(1u, FilesInStore());
}

TEST_F(RegistryStoreWriterTest, UpdatesOnlyTheNamedValuesAndKeepsEverythingElse)
{
    // The same key appears twice in different letter case, and the old certificate value sits in
    // the first section and runs over two lines. Both have to be recognised for the update to be
    // right.
    WriteHive("Windows Registry Editor Version 5.00\n"
              "; kept comment\n"
              "[HKEY_LOCAL_MACHINE\\Software\\Torvex]\n"
              "\"nuvcertfile\"=hex(1):61,00,\\\n"
              "  00,00\n"
              "\"Other\"=dword:00000007\n"
              "\n"
              "[HKEY_LOCAL_MACHINE\\Software\\Else]\n"
              "\"NUVCertFile\"=\"not this key\"\n"
              "[HKEY_LOCAL_MACHINE\\SOFTWARE\\TORVEX]\n"
              "\"Tail\"=\"t\"\n"
              "\"NUVToolVer\"=\"1\"\n"
              "\n"
              "; trailing comment\n");
    ::chmod(HiveFile().c_str(), 0640);
    RegistryStoreWriterPosix::SetStringValues(Hive::LocalMachine, L"Software\\Torvex",
                                              {{L"NUVCertFile", L"/etc/ssl/c.pfx"}, {L"NUVToolVer", L"2"}});
    // The old value is gone from the first section together with its continuation line, and the
    // new one stands in the key's last section, after "Tail" and before the blank line. The
    // equally named value of the other key is untouched.
    EXPECT_EQ("Windows Registry Editor Version 5.00\n"
              "; kept comment\n"
              "[HKEY_LOCAL_MACHINE\\Software\\Torvex]\n"
              "\"Other\"=dword:00000007\n"
              "\n"
              "[HKEY_LOCAL_MACHINE\\Software\\Else]\n"
              "\"NUVCertFile\"=\"not this key\"\n"
              "[HKEY_LOCAL_MACHINE\\SOFTWARE\\TORVEX]\n"
              "\"Tail\"=\"t\"\n"
              "\"NUVCertFile\"=\"/etc/ssl/c.pfx\"\n"
              "\"NUVToolVer\"=\"2\"\n"
              "\n"
              "; trailing comment\n",
              ReadFile(HiveFile()));
    // Differs from the 0644 of a newly created file, so it shows that the existing mode was
    // carried over.
    EXPECT_EQ(0640u, Mode(HiveFile()));
    EXPECT_EQ(L"not this key", Read(L"Software\\Else", L"NUVCertFile"));
    EXPECT_EQ(1u, FilesInStore());
}

TEST_F(RegistryStoreWriterTest, KeepsUtf16EncodingMarkAndLineBreaks)
{
    // The last line has no line break, so the writer must end it before adding anything.
    const std::wstring before = L"Windows Registry Editor Version 5.00\r\n"
                                L"\r\n"
                                L"[HKEY_LOCAL_MACHINE\\Software\\Other]\r\n"
                                L"\"N\"=\"\x00e9\"";
    WriteHive(RegistryTest::Utf16LeWithMark(before));
    RegistryStoreWriterPosix::SetStringValues(Hive::LocalMachine, L"Software\\Torvex", {{L"V", L"\x4e2d"}});
    // The first added break ends the old last line, the second makes the blank line before the new
    // key.
    EXPECT_EQ(RegistryTest::Utf16LeWithMark(before + L"\r\n"
                                                     L"\r\n"
                                                     L"[HKEY_LOCAL_MACHINE\\Software\\Torvex]\r\n"
                                                     L"\"V\"=\"\x4e2d\"\r\n"),
              ReadFile(HiveFile()));
    EXPECT_EQ(L"\x00e9", Read(L"Software\\Other", L"N"));
    EXPECT_EQ(L"\x4e2d", Read(L"Software\\Torvex", L"V"));
}

TEST_F(RegistryStoreWriterTest, TextsOfAnyContentReadBackUnchanged)
{
    // The length 10 is needed because the text holds a zero, at which a plain literal would end.
    // The emoji is a single wchar_t here, outside the Basic Multilingual Plane.
    const std::wstring texts[] = {L"C:\\path with \"quotes\"\\", L"line\nbreak\ttab", std::wstring(L"nul\0inside", 10),
                                  L"\x1F600 emoji", L"trailing \\"};
    for (const char* header : {"Windows Registry Editor Version 5.00\n", "REGEDIT4\n"})
    {
        SCOPED_TRACE(header);
        // Starts over for each header, so the first text creates the key and the later ones
        // replace its value.
        WriteHive(header);
        for (const std::wstring& text : texts)
        {
            RegistryStoreWriterPosix::SetStringValues(Hive::LocalMachine, L"K", {{L"Name \"q\"", text}});
            EXPECT_EQ(text, Read(L"K", L"Name \"q\""));
        }
    }
}

TEST_F(RegistryStoreWriterTest, FileNotInTheFormatIsLeftAlone)
{
    const std::string bytes = "Windows Registry Editor Version 5.00\n[HKEY_LOCAL_MACHINE\\K]\n\"A\"=\"open\n";
    WriteHive(bytes);
    try
    {
        RegistryStoreWriterPosix::SetStringValues(Hive::LocalMachine, L"Software\\Torvex", {{L"A", L"x"}});
        FAIL() << "no exception";
    }
    catch (const RegistryException& error)
    {
        EXPECT_EQ(MakeRegistryErrorCode(1009), *boost::get_error_info<Torvex::Core::TagErrorCode>(error));
        const std::string* message = boost::get_error_info<Torvex::Core::TagErrorMessage>(error);
        ASSERT_NE(nullptr, message);
        EXPECT_EQ("The registry file is not in the registry export format (" + HiveFile().string() +
                      ", line 3): unterminated string: the closing quote is missing",
                  *message);
    }
    EXPECT_EQ(bytes, ReadFile(HiveFile()));
    EXPECT_EQ(1u, FilesInStore());
}

TEST_F(RegistryStoreWriterTest, LinkedStoreFileIsUpdatedWhereItPoints)
{
    const boost::filesystem::path real = folder_.WriteFile("real.reg", "REGEDIT4\n");
    boost::filesystem::create_directories(store_);
    boost::filesystem::create_symlink(real, HiveFile());
    RegistryStoreWriterPosix::SetStringValues(Hive::LocalMachine, L"K", {{L"V", L"x"}});
    // Replacing the link itself with a new file would fail here; the next check shows that the
    // text reached the target.
    EXPECT_TRUE(boost::filesystem::is_symlink(HiveFile()));
    EXPECT_EQ("REGEDIT4\n\n[HKEY_LOCAL_MACHINE\\K]\n\"V\"=\"x\"\n", ReadFile(real));
}
