/*
 * Derives the Windows folders from facts read once through the system API. ReadProcessFacts
 * gathers the user name, the administrator flag and the roots, and the constructor copies them;
 * the base-folder methods then only join paths and make no further system calls. IsMachineWide
 * chooses between the two roots and also decides whether the temporary folder carries the user
 * name. Create reads the facts, builds the manager and fills its tables before giving it away.
 */
#include "Framework/ApplicationDataFolderManagerWindows.h"

#include "Core/HandleWindows.h"
#include "Core/LastErrorCodeWindows.h"
#include "Core/RuntimeException.h"

#include <boost/system/error_code.hpp>

#include <array>
#include <memory>

#include <windows.h>
#include <shlobj.h>

namespace Torvex { namespace Framework {

namespace {

const wchar_t* const VendorFolder = L"Torvex";
// The system's user-name limit (UNLEN) plus the terminator.
constexpr DWORD UserNameCapacity = 257;

[[noreturn]] void ThrowSystemError(const boost::system::error_code& error, const Core::ThrowLocation& location)
{
    throw Core::RuntimeException(location) << Core::TagErrorCode(error);
}

[[noreturn]] void ThrowSystemError(DWORD error, const Core::ThrowLocation& location)
{
    ThrowSystemError(boost::system::error_code(static_cast<int>(error), boost::system::system_category()), location);
}

bool IsAdministratorsMember()
{
    SID_IDENTIFIER_AUTHORITY authority = SECURITY_NT_AUTHORITY;
    PSID sid = nullptr;
    // The 2 says that only the first two sub-authorities count, the built-in domain and the
    // Administrators alias; the six zeros merely fill the parameter list.
    if (!::AllocateAndInitializeSid(&authority, 2, SECURITY_BUILTIN_DOMAIN_RID, DOMAIN_ALIAS_RID_ADMINS, 0, 0, 0, 0,
                                    0, 0, &sid))
    {
        ThrowSystemError(Core::LastErrorCode(), TORVEX_THROW_LOCATION);
    }
    const Core::SidWindows owner(sid);
    // The thread's effective token: a filtered (not elevated) membership does not count.
    BOOL member = FALSE;
    // The return value tells whether the check worked, and member holds the answer. A failed check
    // therefore throws instead of passing for "not an administrator".
    if (!::CheckTokenMembership(nullptr, sid, &member))
    {
        ThrowSystemError(Core::LastErrorCode(), TORVEX_THROW_LOCATION);
    }
    return member != FALSE;
}

} // namespace

ApplicationDataFolderManagerWindows::ProcessFacts ApplicationDataFolderManagerWindows::ReadProcessFacts()
{
    ProcessFacts facts;
    std::array<wchar_t, UserNameCapacity> name{};
    // In and out parameter: the capacity in characters going in, the length with the terminator
    // coming out. The name is read up to its NUL below, so the returned length is not needed.
    DWORD size = UserNameCapacity;
    if (!::GetUserNameW(name.data(), &size))
    {
        ThrowSystemError(Core::LastErrorCode(), TORVEX_THROW_LOCATION);
    }
    facts.userName = name.data();
    facts.isAdministrator = IsAdministratorsMember();
    facts.userRoot = GetSpecialFolder(CSIDL_LOCAL_APPDATA);
    facts.machineRoot = GetSpecialFolder(CSIDL_COMMON_APPDATA);

    std::array<wchar_t, MAX_PATH> temp{};
    const DWORD length = ::GetTempPathW(MAX_PATH, temp.data());
    if (length == 0)
    {
        ThrowSystemError(Core::LastErrorCode(), TORVEX_THROW_LOCATION);
    }
    // On success the length excludes the terminator, so at most 259 fits a MAX_PATH of 260. A
    // larger value is the size the call would have needed, and the buffer then holds no usable
    // path. The call has not failed in that case, so the error code is supplied here.
    if (length >= MAX_PATH)
    {
        ThrowSystemError(ERROR_BUFFER_OVERFLOW, TORVEX_THROW_LOCATION);
    }
    facts.tempDirectory = boost::filesystem::path(std::wstring(temp.data(), length));
    return facts;
}

boost::filesystem::path ApplicationDataFolderManagerWindows::GetSpecialFolder(int csidl)
{
    std::array<wchar_t, MAX_PATH> buffer{};
    if (!::SHGetSpecialFolderPathW(nullptr, buffer.data(), csidl, TRUE))
    {
        // Read at once, before another system call can overwrite it. If no error was recorded,
        // ERROR_PATH_NOT_FOUND stands in, so that the exception never carries the code for
        // success.
        const DWORD error = ::GetLastError();
        ThrowSystemError(error != NO_ERROR ? error : ERROR_PATH_NOT_FOUND, TORVEX_THROW_LOCATION);
    }
    return boost::filesystem::path(std::wstring(buffer.data()));
}

ApplicationDataFolderManagerWindows::ApplicationDataFolderManagerWindows(const ProcessFacts& facts) : facts_(facts)
{
}

ApplicationDataFolderManagerWindows::~ApplicationDataFolderManagerWindows() = default;

bool ApplicationDataFolderManagerWindows::IsMachineWide(AccountType type) const
{
    return type == Machine || (type == Automatic && facts_.isAdministrator);
}

// The reference points into facts_ and stays valid only as long as this manager.
const boost::filesystem::path& ApplicationDataFolderManagerWindows::GetRootFolder(AccountType type) const
{
    return IsMachineWide(type) ? facts_.machineRoot : facts_.userRoot;
}

boost::filesystem::path ApplicationDataFolderManagerWindows::GetBaseDataFolder(AccountType type) const
{
    return GetRootFolder(type) / VendorFolder / L"Data";
}

boost::filesystem::path ApplicationDataFolderManagerWindows::GetBaseCacheFolder(AccountType type) const
{
    return GetRootFolder(type) / VendorFolder / L"Cache";
}

boost::filesystem::path ApplicationDataFolderManagerWindows::GetBaseLogFolder(AccountType type) const
{
    return GetRootFolder(type) / VendorFolder / L"Log";
}

boost::filesystem::path ApplicationDataFolderManagerWindows::GetBaseTempFolder(AccountType type) const
{
    // For a user "guest" the folder name becomes Torvex_guest, so per-user and machine-wide files
    // stay apart even under the same temporary directory.
    std::wstring name = VendorFolder;
    if (!IsMachineWide(type))
    {
        name += L"_" + facts_.userName;
    }
    return facts_.tempDirectory / name;
}

ApplicationDataFolderManager* ApplicationDataFolderManagerCreator::Create()
{
    // If Initialize throws, the unique_ptr destroys the manager; after release the caller owns it.
    auto manager = std::make_unique<ApplicationDataFolderManagerWindows>(
        ApplicationDataFolderManagerWindows::ReadProcessFacts());
    manager->Initialize();
    return manager.release();
}

}} // namespace Torvex::Framework
