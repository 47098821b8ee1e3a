#include "Support/RunChild.h"

#include "Core/HandleWindows.h"

#include <windows.h>

#include <algorithm>
#include <cwchar>
#include <cwctype>
#include <memory>
#include <stdexcept>
#include <thread>

namespace Torvex { namespace Test {

namespace {

using Core::HandleWindows;
using Core::OwnHandle;

std::wstring Wide(const std::string& text)
{
    if (text.empty())
    {
        return {};
    }
    const int size = MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    if (size <= 0)
    {
        throw std::invalid_argument("not UTF-8: " + text);
    }
    std::wstring wide(static_cast<std::size_t>(size), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), &wide[0], size);
    return wide;
}

std::string Message(const std::string& what)
{
    return what + " failed with error " + std::to_string(GetLastError());
}

// Environment names are case-blind on Windows. Entries such as "=C:=C:\\folder" (the current
// folder per drive) start with '=', which belongs to the name.
std::wstring NameOf(const std::wstring& entry)
{
    std::wstring name = entry.substr(0, entry.find(L'=', 1));
    std::transform(name.begin(), name.end(), name.begin(), [](wchar_t c) { return static_cast<wchar_t>(std::towupper(c)); });
    return name;
}

// The inherited environment with the changes made, as the block CreateProcessW takes: entries in
// name order, each ending with a null character, and one more at the end.
std::wstring EnvironmentBlock(const std::map<std::string, std::string>& changes)
{
    std::map<std::wstring, std::wstring> entries;
    wchar_t* const inherited = GetEnvironmentStringsW();
    if (inherited == nullptr)
    {
        throw std::runtime_error(Message("GetEnvironmentStringsW"));
    }
    for (const wchar_t* entry = inherited; *entry != L'\0'; entry += wcslen(entry) + 1)
    {
        entries[NameOf(entry)] = entry;
    }
    FreeEnvironmentStringsW(inherited);
    for (const auto& change : changes)
    {
        const std::wstring name = Wide(change.first);
        if (change.second.empty())
        {
            entries.erase(NameOf(name));
        }
        else
        {
            entries[NameOf(name)] = name + L"=" + Wide(change.second);
        }
    }
    std::wstring block;
    for (const auto& entry : entries)
    {
        block += entry.second;
        block += L'\0';
    }
    block += L'\0';
    return block;
}

// Appends `argument` so that the C run-time's command-line parser gives it back unchanged:
// backslashes count only before a quote, where they are doubled, and the quote gets one more.
void AppendQuoted(std::wstring& commandLine, const std::wstring& argument)
{
    if (!commandLine.empty())
    {
        commandLine += L' ';
    }
    if (!argument.empty() && argument.find_first_of(L" \t\n\v\"") == std::wstring::npos)
    {
        commandLine += argument;
        return;
    }
    commandLine += L'"';
    std::size_t backslashes = 0;
    for (const wchar_t c : argument)
    {
        if (c == L'\\')
        {
            ++backslashes;
            continue;
        }
        commandLine.append(c == L'"' ? 2 * backslashes + 1 : backslashes, L'\\');
        backslashes = 0;
        commandLine += c;
    }
    commandLine.append(2 * backslashes, L'\\');
    commandLine += L'"';
}

// A pipe whose end for the child is inherited and whose end for this process is not.
struct ChildPipe
{
    // `childReads` tells which end the child gets.
    explicit ChildPipe(bool childReads)
    {
        SECURITY_ATTRIBUTES inheritable{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
        HANDLE readEnd = nullptr;
        HANDLE writeEnd = nullptr;
        if (CreatePipe(&readEnd, &writeEnd, &inheritable, 0) == 0)
        {
            throw std::runtime_error(Message("CreatePipe"));
        }
        child.reset(childReads ? readEnd : writeEnd);
        parent.reset(childReads ? writeEnd : readEnd);
        if (SetHandleInformation(parent.get(), HANDLE_FLAG_INHERIT, 0) == 0)
        {
            throw std::runtime_error(Message("SetHandleInformation"));
        }
    }

    HandleWindows child;
    HandleWindows parent;
};

// Appends what `handle` holds now to `target`, without waiting for more; false once the stream
// has ended (every writer has closed its end).
bool DrainAvailable(HANDLE handle, std::string& target)
{
    for (;;)
    {
        DWORD available = 0;
        if (PeekNamedPipe(handle, nullptr, 0, nullptr, &available, nullptr) == 0)
        {
            return false;
        }
        if (available == 0)
        {
            return true;
        }
        char buffer[4096];
        DWORD count = 0;
        if (ReadFile(handle, buffer, std::min<DWORD>(available, sizeof buffer), &count, nullptr) == 0)
        {
            return false;
        }
        target.append(buffer, count);
    }
}

// Feeds the input on a thread of its own, so that a child that writes before it reads is drained
// meanwhile, then closes the pipe. Joined on every way out, so that it never outlives the input.
class InputWriter
{
public:
    InputWriter(HandleWindows handle, const std::string& input) : handle_(std::move(handle))
    {
        if (input.empty())
        {
            handle_.reset();
            return;
        }
        thread_ = std::thread([this, &input] {
            Write(input);
            handle_.reset();
        });
    }
    ~InputWriter() { Join(); }
    InputWriter(const InputWriter&) = delete;
    InputWriter& operator=(const InputWriter&) = delete;

    void Join()
    {
        if (thread_.joinable())
        {
            thread_.join();
        }
    }

private:
    void Write(const std::string& input)
    {
        std::size_t written = 0;
        while (written < input.size())
        {
            const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(input.size() - written, 65536));
            DWORD count = 0;
            // Fails once the child has closed its input or ended.
            if (WriteFile(handle_.get(), input.data() + written, chunk, &count, nullptr) == 0)
            {
                return;
            }
            written += count;
        }
    }

    HandleWindows handle_;
    std::thread thread_;
};

} // namespace

ChildResult RunChild(const std::string& program, const std::vector<std::string>& arguments,
                     const ChildOptions& options)
{
    if (options.addressSpaceLimit != 0)
    {
        throw std::invalid_argument("Windows has no address-space limit for a child process");
    }
    if (options.fileSizeLimit != 0)
    {
        throw std::invalid_argument("Windows has no file-size limit for a child process");
    }
    std::wstring commandLine;
    AppendQuoted(commandLine, Wide(program));
    for (const std::string& argument : arguments)
    {
        AppendQuoted(commandLine, Wide(argument));
    }
    std::wstring environment = EnvironmentBlock(options.environment);

    ChildPipe input(true);
    ChildPipe output(false);
    ChildPipe errors(false);
    if (!options.outputFile.empty())
    {
        SECURITY_ATTRIBUTES inheritable{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
        HandleWindows opened = OwnHandle(CreateFileW(Wide(options.outputFile).c_str(), GENERIC_WRITE,
                                                     FILE_SHARE_READ | FILE_SHARE_WRITE, &inheritable, OPEN_EXISTING,
                                                     0, nullptr));
        if (!opened)
        {
            throw std::runtime_error("cannot open " + options.outputFile);
        }
        // The collected output then simply stays empty.
        output.child = std::move(opened);
    }

    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    HANDLE* const standard[3] = {&startup.hStdInput, &startup.hStdOutput, &startup.hStdError};
    *standard[0] = input.child.get();
    *standard[1] = output.child.get();
    *standard[2] = errors.child.get();
    for (const int descriptor : options.closedDescriptors)
    {
        if (descriptor < 0 || descriptor > 2)
        {
            throw std::invalid_argument("only the standard streams 0, 1 and 2 can be closed");
        }
        // Not null: Wine gives a child whose standard handle is null a console to read instead.
        *standard[descriptor] = INVALID_HANDLE_VALUE;
    }

    PROCESS_INFORMATION process{};
    if (CreateProcessW(nullptr, &commandLine[0], nullptr, nullptr, TRUE, CREATE_UNICODE_ENVIRONMENT | CREATE_NO_WINDOW,
                       &environment[0], nullptr, &startup, &process)
        == 0)
    {
        ChildResult result;
        result.errors = Message("CreateProcessW") + " for " + program + "\n";
        result.status = result.exitCode = 127;
        return result;
    }
    const HandleWindows processHandle(process.hProcess);
    const HandleWindows threadHandle(process.hThread);
    // Only the child holds its ends now, so that the readers see the end of the streams when it ends.
    input.child.reset();
    output.child.reset();
    errors.child.reset();

    ChildResult result;
    InputWriter writer(std::move(input.parent), options.input);
    // Both outputs are drained while the input is written, so that no pipe fills up. They end
    // with the child: a process it started may hold on to them (Wine's debugger, started for an
    // unhandled exception, does), so the end of the streams is not waited for.
    bool outputOpen = true;
    bool errorsOpen = true;
    const ULONGLONG deadline = GetTickCount64() + 1000ull * options.killAfterSeconds;
    while (outputOpen || errorsOpen)
    {
        if (options.killAfterSeconds != 0 && GetTickCount64() > deadline)
        {
            TerminateProcess(processHandle.get(), 124);
            result.timedOut = true;
        }
        const std::size_t before = result.output.size() + result.errors.size();
        outputOpen = outputOpen && DrainAvailable(output.parent.get(), result.output);
        errorsOpen = errorsOpen && DrainAvailable(errors.parent.get(), result.errors);
        const bool progressed = result.output.size() + result.errors.size() != before;
        if (WaitForSingleObject(processHandle.get(), progressed ? 0 : 5) == WAIT_OBJECT_0)
        {
            // What the child wrote before it ended is still in the pipes.
            outputOpen = outputOpen && DrainAvailable(output.parent.get(), result.output);
            errorsOpen = errorsOpen && DrainAvailable(errors.parent.get(), result.errors);
            break;
        }
    }
    writer.Join();

    if (WaitForSingleObject(processHandle.get(), INFINITE) != WAIT_OBJECT_0)
    {
        throw std::runtime_error(Message("WaitForSingleObject"));
    }
    DWORD exitCode = 0;
    if (GetExitCodeProcess(processHandle.get(), &exitCode) == 0)
    {
        throw std::runtime_error(Message("GetExitCodeProcess"));
    }
    result.status = result.exitCode = static_cast<int>(exitCode);
    return result;
}

}} // namespace Torvex::Test
