// The log writer follows no NTFS link: a symbolic link or a junction planted the Windows way, in the
// log folder under the current log file's name or as the log folder itself, is neither written
// through nor used, and a linked folder is refused with a reason that names the link.
//
// The links are made as an attacker on Windows would make them (CreateSymbolicLinkW,
// FSCTL_SET_REPARSE_POINT). Wine 8 makes neither (CreateSymbolicLinkW answers TRUE and makes
// nothing, FSCTL_SET_REPARSE_POINT answers ERROR_NOT_SUPPORTED): there those cases are skipped,
// saying so. Under Wine the same cases run with a Unix symbolic link, which Wine does not show as
// a reparse point.

#include "Logging/LogWriterClientFile.h"

#include "Support/TestFolder.h"
#include "Core/ErrorInfo.h"
#include "Core/FilesystemException.h"
#include "Core/HandleWindows.h"

#include <boost/date_time/posix_time/posix_time.hpp>
#include <boost/exception/get_error_info.hpp>
#include <boost/filesystem.hpp>
#include <boost/make_shared.hpp>
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include <windows.h>
#include <winioctl.h>

namespace {

using namespace Torvex::Core;
using namespace Torvex::Logging;
using Torvex::Test::TestFolder;
namespace fs = boost::filesystem;

const std::wstring SafetyAppName = L"app";

// Why a link could not be made here, or empty when it was made.
using MakeLink = std::function<std::string(const fs::path& link, const fs::path& target)>;

std::string Made(const fs::path& link)
{
    const DWORD attributes = ::GetFileAttributesW(link.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES)
        return "the system reported the link made, but there is none (Wine's CreateSymbolicLinkW does nothing)";
    if ((attributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0)
        return "the link was made, but not as a reparse point";
    return std::string();
}

std::string SymbolicLink(const fs::path& link, const fs::path& target)
{
    const DWORD flags = (fs::is_directory(target) ? SYMBOLIC_LINK_FLAG_DIRECTORY : 0) |
                        SYMBOLIC_LINK_FLAG_ALLOW_UNPRIVILEGED_CREATE;
    if (!::CreateSymbolicLinkW(link.c_str(), target.c_str(), flags))
        return "CreateSymbolicLinkW failed with " + std::to_string(::GetLastError()) +
               " (without developer mode it needs the symbolic link privilege)";
    return Made(link);
}

// A mount point reparse point on a new empty folder, as mklink /J makes it.
std::string Junction(const fs::path& link, const fs::path& target)
{
    if (!::CreateDirectoryW(link.c_str(), nullptr))
        return "CreateDirectoryW failed with " + std::to_string(::GetLastError());
    const HandleWindows folder = OwnHandle(::CreateFileW(link.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                                                         FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT,
                                                         nullptr));
    if (!folder)
        return "the new folder could not be opened: " + std::to_string(::GetLastError());
    // REPARSE_DATA_BUFFER's mount point form: the NT path to substitute, then the path to print.
    const std::wstring substitute = L"\\??\\" + fs::absolute(target).make_preferred().wstring();
    const std::wstring print = fs::absolute(target).make_preferred().wstring();
    std::vector<WCHAR> names(substitute.begin(), substitute.end());
    names.push_back(L'\0');
    names.insert(names.end(), print.begin(), print.end());
    names.push_back(L'\0');
    const WORD namesSize = static_cast<WORD>(names.size() * sizeof(WCHAR));
    std::vector<unsigned char> buffer(16 + namesSize);
    const DWORD tag = IO_REPARSE_TAG_MOUNT_POINT;
    const WORD header[6] = {static_cast<WORD>(8 + namesSize), 0, 0, static_cast<WORD>(substitute.size() * sizeof(WCHAR)),
                            static_cast<WORD>((substitute.size() + 1) * sizeof(WCHAR)),
                            static_cast<WORD>(print.size() * sizeof(WCHAR))};
    std::memcpy(buffer.data(), &tag, sizeof tag);
    std::memcpy(buffer.data() + 4, header, sizeof header);
    std::memcpy(buffer.data() + 16, names.data(), namesSize);
    DWORD returned = 0;
    if (!::DeviceIoControl(folder.get(), FSCTL_SET_REPARSE_POINT, buffer.data(), static_cast<DWORD>(buffer.size()),
                           nullptr, 0, &returned, nullptr))
    {
        const DWORD error = ::GetLastError();
        return "FSCTL_SET_REPARSE_POINT failed with " + std::to_string(error) +
               (error == ERROR_NOT_SUPPORTED ? " (not supported: Wine)" : "");
    }
    return Made(link);
}

// Wine's own kind of link: a Unix symbolic link, which Wine shows as the file or folder it leads
// to. Made by the system's ln, started through Wine; only Wine can start it.
std::string UnixSymbolicLink(const fs::path& link, const fs::path& target)
{
    using UnixFileName = char*(CDECL*)(LPCWSTR);
    using DosFileName = WCHAR*(CDECL*)(LPCSTR);
    const HMODULE kernel = ::GetModuleHandleW(L"kernel32.dll");
    // GetProcAddress gives a generic function pointer; the types are Wine's.
    const auto unixFileName =
        reinterpret_cast<UnixFileName>(reinterpret_cast<void*>(::GetProcAddress(kernel, "wine_get_unix_file_name")));
    const auto dosFileName =
        reinterpret_cast<DosFileName>(reinterpret_cast<void*>(::GetProcAddress(kernel, "wine_get_dos_file_name")));
    if (unixFileName == nullptr || dosFileName == nullptr)
        return "Unix links exist only under Wine";
    const auto unixName = [&](const fs::path& path) {
        char* name = unixFileName(fs::absolute(path).c_str());
        const std::string copy = name != nullptr ? name : "";
        ::HeapFree(::GetProcessHeap(), 0, name);
        return fs::path(copy).wstring();
    };
    WCHAR* const lnName = dosFileName("/bin/ln");
    const std::wstring ln = lnName != nullptr ? lnName : L"";
    ::HeapFree(::GetProcessHeap(), 0, lnName);
    std::wstring commandLine = L"ln -s \"" + unixName(target) + L"\" \"" + unixName(link) + L"\"";
    STARTUPINFOW startup = {};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process = {};
    if (ln.empty() || !::CreateProcessW(ln.c_str(), &commandLine[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                                        &startup, &process))
        return "ln could not be started: " + std::to_string(::GetLastError());
    ::CloseHandle(process.hThread);
    ::CloseHandle(process.hProcess);
    // Wine gives no handle to wait on for a Unix process: the link is there when ln is done.
    for (int attempt = 0; attempt < 1000 && ::GetFileAttributesW(link.c_str()) == INVALID_FILE_ATTRIBUTES; ++attempt)
        ::Sleep(10);
    if (::GetFileAttributesW(link.c_str()) == INVALID_FILE_ATTRIBUTES)
        return "ln made no link";
    return std::string();
}

struct LinkKind
{
    const char* name;
    MakeLink make;
};

const LinkKind LinkKinds[] = {
    {"SymbolicLink", SymbolicLink}, {"Junction", Junction}, {"UnixSymbolicLink", UnixSymbolicLink}};

boost::shared_ptr<LogWriterClientFile> MakeWriter(const fs::path& folder)
{
    return boost::make_shared<LogWriterClientFile>(folder.wstring(), SafetyAppName, false, boost::none, 2, 30, nullptr,
                                                   LogWriterClientFileBase::Clock(), 24u);
}

class LogFileSafetyWindowsTest : public ::testing::TestWithParam<LinkKind>
{
protected:
    const TestFolder folder;
    const fs::path elsewhere = [this] {
        fs::create_directories(folder.Path() / "elsewhere");
        return folder.Path() / "elsewhere";
    }();
};

// Named like the log file of an hour ago, which the writer would go on with: a link to someone
// else's file (symbolic link) or folder (junction) is neither written through nor deleted.
TEST_P(LogFileSafetyWindowsTest, LinkNamedLikeTheCurrentLogIsNotFollowed)
{
    const fs::path logs = folder.Path() / "logs";
    fs::create_directory(logs);
    const fs::path victim = folder.WriteFile("elsewhere/victim", "victim\n");
    const fs::path target = std::string(GetParam().name) == "Junction" ? elsewhere : victim;
    const fs::path link = logs / LogWriterClientFileBase::MakeLogFileName(
                                     SafetyAppName, LogWriterClientFileBase::CurrentUtcSecond() - boost::posix_time::hours(1));
    const std::string unmade = GetParam().make(link, target);
    if (!unmade.empty())
        GTEST_SKIP() << unmade;

    auto writer = MakeWriter(logs);
    writer->Initialize();
    writer->Write("entry");
    writer->Close();

    EXPECT_EQ("victim\n", folder.Read("elsewhere/victim"));
    EXPECT_EQ((std::vector<std::string>{"victim"}), [this] {
        std::vector<std::string> names;
        for (const fs::directory_entry& entry : fs::directory_iterator(elsewhere))
            names.push_back(entry.path().filename().string());
        return names;
    }());
    EXPECT_NE(INVALID_FILE_ATTRIBUTES, ::GetFileAttributesW(link.c_str()));
    EXPECT_NE(link, writer->GetCurrentPath());
    EXPECT_EQ(0u, ::GetFileAttributesW(writer->GetCurrentPath().c_str()) & FILE_ATTRIBUTE_REPARSE_POINT);
}

// The log folder itself a link to a folder someone else chose: refused, nothing written there.
TEST_P(LogFileSafetyWindowsTest, LinkedLogFolderIsRefusedAsALink)
{
    const fs::path logs = folder.Path() / "data" / "Torvex" / "Log" / "app";
    fs::create_directories(logs.parent_path());
    const std::string unmade = GetParam().make(logs, elsewhere);
    if (!unmade.empty())
        GTEST_SKIP() << unmade;
    try
    {
        MakeWriter(logs)->Write("entry");
        FAIL() << "the linked folder was used";
    }
    catch (const FilesystemException& error)
    {
        const std::string* message = boost::get_error_info<TagErrorMessage>(error);
        ASSERT_NE(nullptr, message);
        EXPECT_NE(std::string::npos, message->find("the log folder is a link")) << *message;
    }
    EXPECT_TRUE(fs::is_empty(elsewhere));
}

INSTANTIATE_TEST_SUITE_P(Links, LogFileSafetyWindowsTest, ::testing::ValuesIn(LinkKinds),
                         [](const ::testing::TestParamInfo<LinkKind>& kind) { return std::string(kind.param.name); });

} // namespace
