/*
 * Reads the facts about the running process from /proc/self and the C library, and builds
 * ApplicationInfo from them. The readers return raw bytes or numbers, while SplitArguments,
 * JoinArguments and SplitPath are pure string steps that work without the process. Paths that
 * cannot be read become empty strings, but unreadable arguments throw.
 */
#include "Framework/ApplicationInfoPosix.h"

#include "Framework/ApplicationInfo.h"
#include "Core/RuntimeException.h"
#include "Core/StringConversion.h"

#include <boost/system/error_code.hpp>

#include <array>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <memory>

#include <unistd.h>

namespace Torvex { namespace Framework {

namespace {

struct FileCloser
{
    // unique_ptr calls its deleter only for a non-null pointer, so a failed fopen never reaches
    // fclose.
    void operator()(std::FILE* file) const { std::fclose(file); }
};

using FilePointer = std::unique_ptr<std::FILE, FileCloser>;

[[noreturn]] void ThrowErrno(int error, const Core::ThrowLocation& location)
{
    throw Core::RuntimeException(location)
        << Core::TagErrorCode(boost::system::error_code(error, boost::system::system_category()));
}

} // namespace

std::string ApplicationInfoPosix::ReadExecutablePath()
{
    std::array<char, PATH_MAX> buffer{};
    // readlink writes no terminating NUL, so the string below is built from the returned length.
    const ssize_t length = readlink("/proc/self/exe", buffer.data(), buffer.size());
    // A result that fills the whole buffer may have been cut off.
    if (length <= 0 || static_cast<std::size_t>(length) >= buffer.size())
    {
        return std::string();
    }
    return std::string(buffer.data(), static_cast<std::size_t>(length));
}

std::string ApplicationInfoPosix::ReadWorkingDirectory()
{
    std::array<char, PATH_MAX> buffer{};
    if (getcwd(buffer.data(), buffer.size()) == nullptr)
    {
        return std::string();
    }
    return std::string(buffer.data());
}

std::vector<std::string> ApplicationInfoPosix::ReadArguments()
{
    const FilePointer file(std::fopen("/proc/self/cmdline", "rbe"));
    if (!file)
    {
        ThrowErrno(errno, TORVEX_THROW_LOCATION);
    }
    std::string contents;
    std::array<char, 4096> buffer{};
    for (;;)
    {
        // The arguments' size is not known beforehand, so chunks are read until one comes back
        // short. Contents of exactly 4096 bytes take a second round, which reads 0 bytes and ends
        // the loop.
        const std::size_t count = std::fread(buffer.data(), 1, buffer.size(), file.get());
        contents.append(buffer.data(), count);
        if (count < buffer.size())
        {
            // A short count means either the end of the file or an error, and only ferror tells
            // them apart. EIO replaces an errno of 0, which would read as success.
            if (std::ferror(file.get()) != 0)
            {
                ThrowErrno(errno != 0 ? errno : EIO, TORVEX_THROW_LOCATION);
            }
            break;
        }
    }
    return SplitArguments(contents);
}

std::uint64_t ApplicationInfoPosix::ReadProcessId()
{
    return static_cast<std::uint64_t>(getpid());
}

std::vector<std::string> ApplicationInfoPosix::SplitArguments(const std::string& contents)
{
    std::vector<std::string> arguments;
    std::string::size_type start = 0;
    // The bytes "prog", NUL, "-a", NUL, NUL give "prog", "-a" and an empty argument: start moves
    // from 0 to 5 to 8 and stops at 9, the size. The final NUL thus adds no extra argument, and
    // empty arguments in between are kept.
    while (start < contents.size())
    {
        std::string::size_type end = contents.find('\0', start);
        if (end == std::string::npos)
        {
            // The last argument lacks its terminator: take it as it is.
            end = contents.size();
        }
        arguments.emplace_back(contents, start, end - start);
        start = end + 1;
    }
    return arguments;
}

std::wstring ApplicationInfoPosix::JoinArguments(const std::vector<std::string>& arguments)
{
    std::wstring joined;
    for (std::size_t i = 1; i < arguments.size(); ++i)
    {
        // Tests the text so far, not the index, so leading empty arguments add no blank. The
        // arguments "a b" and "c" become "a b c", from which the original boundaries cannot be
        // recovered.
        if (!joined.empty())
        {
            joined += L' ';
        }
        joined += Core::Utf8ToWide(arguments[i]);
    }
    return joined;
}

void ApplicationInfoPosix::SplitPath(const std::string& path, std::string& directory, std::string& name)
{
    // "/usr/bin/tool" gives "/usr/bin" and "tool"; "/tool" gives an empty directory. The outputs
    // must be different strings from path, which is still read after directory is written.
    const std::string::size_type slash = path.rfind('/');
    if (slash == std::string::npos)
    {
        directory.clear();
        name = path;
        return;
    }
    directory = path.substr(0, slash);
    name = path.substr(slash + 1);
}

ApplicationInfo::ApplicationInfo()
{
    const std::string path = ApplicationInfoPosix::ReadExecutablePath();
    executablePath_ = Core::Utf8ToWide(path);

    // /proc/self/exe is already absolute, so it is its own full form.
    std::string directory;
    std::string name;
    // The split runs on the UTF-8 bytes before widening; this works because the byte for "/" never
    // occurs inside a multi-byte character.
    ApplicationInfoPosix::SplitPath(path, directory, name);
    executableDirectory_ = Core::Utf8ToWide(directory);
    executableName_ = Core::Utf8ToWide(name);

    commandLine_ = ApplicationInfoPosix::JoinArguments(ApplicationInfoPosix::ReadArguments());
    workingDirectory_ = Core::Utf8ToWide(ApplicationInfoPosix::ReadWorkingDirectory());
    processId_ = ApplicationInfoPosix::ReadProcessId();
}

ApplicationInfo::~ApplicationInfo() = default;

}} // namespace Torvex::Framework
