#include "Logging/LogFolderLock.h"

#include "Core/HandleWindows.h"

#include <cstdio>
#include <cwctype>
#include <string>

#include <windows.h>

namespace Torvex { namespace Logging {

namespace {

// The mutex's name: a hash (FNV-1a, the same in every build) of the folder's path without regard
// to case, as the file system compares names. Backslashes are not allowed in the name.
std::wstring MutexName(const boost::filesystem::path& folder)
{
    // A copy: wstring() refers into the temporary path.
    const std::wstring normal = folder.lexically_normal().wstring();
    std::uint64_t hash = 14695981039346656037ull;
    for (const wchar_t c : normal)
    {
        hash ^= static_cast<std::uint64_t>(std::towlower(static_cast<std::wint_t>(c)));
        hash *= 1099511628211ull;
    }
    wchar_t text[17];
    std::swprintf(text, 17, L"%016llx", static_cast<unsigned long long>(hash));
    return L"Local\\TorvexLogFolder-" + std::wstring(text);
}

} // namespace

LogFolderLock::LogFolderLock(const boost::filesystem::path& folder) : handle_(-1)
{
    Core::HandleWindows mutex(::CreateMutexW(nullptr, FALSE, MutexName(folder).c_str()));
    if (!mutex)
        return;
    // An abandoned mutex (its holder ended) is held all the same.
    const DWORD waited = ::WaitForSingleObject(mutex.get(), INFINITE);
    if (waited != WAIT_OBJECT_0 && waited != WAIT_ABANDONED)
        return;
    handle_ = reinterpret_cast<std::intptr_t>(mutex.release());
}

LogFolderLock::~LogFolderLock()
{
    if (handle_ != -1)
    {
        const Core::HandleWindows mutex(reinterpret_cast<HANDLE>(handle_));
        ::ReleaseMutex(mutex.get());
    }
}

}} // namespace Torvex::Logging
