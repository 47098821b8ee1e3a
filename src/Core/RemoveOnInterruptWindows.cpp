#include "Core/RemoveOnInterrupt.h"

#include "Threading/Mutex.h"
#include "Threading/ScopedLock.h"

#include <string>

#include <windows.h>

namespace Torvex { namespace Core {

namespace {

// The handler runs on a thread of its own while the program goes on: the lock keeps the path and
// the file's making in step with it.
Threading::Mutex& WatchLock()
{
    static Threading::Mutex lock;
    return lock;
}

std::wstring watchedFile;
bool watching = false;

// Ctrl-C, Ctrl-Break, the console closed, a log-off or a shutdown. FALSE hands the event on to
// the default handler, which ends the process as usual. The file is open without sharing only
// while it is written; opened with FILE_SHARE_DELETE, it then goes when the process closes it.
BOOL WINAPI OnConsoleEvent(DWORD)
{
    Threading::ScopedLock guard(WatchLock());
    if (watching)
    {
        ::DeleteFileW(watchedFile.c_str());
    }
    return FALSE;
}

} // namespace

RemoveOnInterrupt::RemoveOnInterrupt()
{
    ::SetConsoleCtrlHandler(&OnConsoleEvent, TRUE);
}

RemoveOnInterrupt::~RemoveOnInterrupt()
{
    Clear();
    ::SetConsoleCtrlHandler(&OnConsoleEvent, FALSE);
}

void RemoveOnInterrupt::Watch(const std::function<boost::filesystem::path()>& make)
{
    Threading::ScopedLock guard(WatchLock());
    const boost::filesystem::path file = make();
    if (!file.empty())
    {
        watchedFile = file.wstring();
        watching = true;
    }
}

void RemoveOnInterrupt::Clear()
{
    Threading::ScopedLock guard(WatchLock());
    watching = false;
}

}} // namespace Torvex::Core
