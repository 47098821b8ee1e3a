/*
 * Does the file work behind the rollover logic of LogWriterClientFileBase: preparing and locking
 * the folder, then opening, writing, listing and deleting log files. A log is open while file_ is
 * non-null; the base class decides when to close it and which file comes next. Failing to create
 * or write a file throws a FilesystemException with the errno value and the path, whereas failing
 * to reopen a file or read the folder just yields false or a shorter list.
 */
#include "Logging/LogWriterClientFile.h"

#include "Archive/LogCompressor.h"
#include "Core/ErrorInfo.h"
#include "Core/FileFactsPlatform.h"
#include "Core/FilesystemException.h"
#include "Logging/LogFilePlatform.h"
#include "Logging/LogFolderLock.h"
#include "Core/StringConversion.h"

#include <boost/date_time/posix_time/conversion.hpp>
#include <boost/filesystem/directory.hpp>
#include <boost/filesystem/operations.hpp>
#include <boost/make_shared.hpp>

#include <algorithm>
#include <cerrno>
#include <cstdio>

namespace Torvex { namespace Logging {

namespace {

// The generic category keeps the errno meaning, so that the base class can recognise EEXIST as
// file_exists and try another name.
Core::FilesystemException MakeErrnoException(const Core::ThrowLocation& location, int error,
                                       const boost::filesystem::path& path)
{
    Core::FilesystemException exception(location);
    exception << Core::TagErrorCode(boost::system::error_code(error, boost::system::generic_category()))
              << Core::TagErrorPath(path);
    return exception;
}

} // namespace

LogWriterClientFile::LogWriterClientFile(const std::wstring& logFolder, const std::wstring& applicationName,
                                         bool compress, boost::optional<std::uint64_t> maxFileSize, int maxFiles,
                                         int maxAgeDays)
    : LogWriterClientFile(logFolder, applicationName, compress, maxFileSize, maxFiles, maxAgeDays,
                          boost::make_shared<Archive::LogCompressor>(), Clock(), boost::none)
{
}

LogWriterClientFile::LogWriterClientFile(const std::wstring& logFolder, const std::wstring& applicationName,
                                         bool compress, boost::optional<std::uint64_t> maxFileSize, int maxFiles,
                                         int maxAgeDays, boost::shared_ptr<Archive::ILogCompressor> compressor, Clock clock,
                                         boost::optional<unsigned int> rolloverHours)
    : LogWriterClientFileBase(logFolder, applicationName, compress, maxFileSize, maxFiles, maxAgeDays,
                              std::move(compressor), std::move(clock), rolloverHours)
{
    // The folder has to be there before Initialize locks and lists it.
    PrepareOutputDirectory();
}

LogWriterClientFile::~LogWriterClientFile()
{
    Close();
}

void LogWriterClientFile::PrepareOutputDirectory()
{
    Platform::PrepareLogFolder(GetLogFolder());
}

boost::shared_ptr<void> LogWriterClientFile::LockFolder() const
{
    // A caller holds the lock by keeping the pointer; the void type hides the lock class from the
    // base class.
    return boost::make_shared<LogFolderLock>(GetLogFolder());
}

bool LogWriterClientFile::IsOpen() const
{
    return static_cast<bool>(file_);
}

void LogWriterClientFile::Close()
{
    file_.reset();
}

void LogWriterClientFile::CreateNewLogFileImpl(const boost::filesystem::path& path)
{
    std::FILE* stream = Platform::OpenLogFile(path, true);
    if (stream == nullptr)
        throw MakeErrnoException(TORVEX_THROW_LOCATION, errno, path);
    file_ = boost::make_shared<StdioFileHandle>(stream);
}

void LogWriterClientFile::FlushDataImpl(const std::string& data)
{
    std::FILE* stream = file_->Get();
    // stdio need not set errno on a short write, so a stale value is cleared first and EIO stands
    // in when none was set.
    errno = 0;
    const std::size_t written = std::fwrite(data.data(), 1, data.size(), stream);
    if (written != data.size() || std::fflush(stream) != 0)
    {
        const int error = errno != 0 ? errno : EIO;
        throw MakeErrnoException(TORVEX_THROW_LOCATION, error, GetCurrentPath());
    }
}

bool LogWriterClientFile::OpenExistingLogFile(const boost::filesystem::path& path)
{
    std::FILE* stream = Platform::OpenLogFile(path, false);
    // False lets the base class go on to a new file instead of failing the entry.
    if (stream == nullptr)
        return false;
    file_ = boost::make_shared<StdioFileHandle>(stream);
    return true;
}

std::vector<LogFileInfo> LogWriterClientFile::ListLogFiles() const
{
    std::vector<LogFileInfo> files;
    const boost::filesystem::path& folder = GetLogFolder();
    boost::system::error_code error;
    // A missing or unreadable folder counts as one without logs.
    if (!boost::filesystem::is_directory(folder, error))
        return files;
    boost::filesystem::directory_iterator entry(folder, error);
    if (error)
        return files;
    for (; entry != boost::filesystem::directory_iterator(); entry.increment(error))
    {
        if (error)
            break;
        const boost::filesystem::path& path = entry->path();
        // Other names are left out here, which also keeps those files away from compression and
        // deletion.
        if (!IsLogFileName(GetApplicationName(), path.filename().string()))
            continue;
        boost::system::error_code linkError;
        // A link that bears a log's name is not taken for a log, whatever it points to.
        if (boost::filesystem::is_symlink(entry->symlink_status(linkError)))
            continue;
        Core::Platform::RegularFileFacts facts;
        if (!Core::Platform::ReadRegularFileFacts(path, facts))
            continue;
        // The time is the last write, which the age limit uses; rollover periods go by the time in
        // the name instead.
        files.push_back(LogFileInfo{path, facts.size, boost::posix_time::from_time_t(facts.lastWrite)});
    }
    // UTF-8 names compare byte by byte in code point order.
    std::sort(files.begin(), files.end(), [](const LogFileInfo& left, const LogFileInfo& right) {
        // The names share a prefix and a fixed-width stamp, so name order is time order: the
        // oldest file comes first and the last one is the newest. The base class relies on this
        // for selecting, resuming and joining files.
        return left.path.filename().string() < right.path.filename().string();
    });
    return files;
}

void LogWriterClientFile::DeleteOldFiles(int keep, int maxAgeDays, const boost::posix_time::ptime& now)
{
    // Lists the folder afresh, so the base class calls this with the folder lock held.
    for (const boost::filesystem::path& path : SelectFilesToDelete(ListLogFiles(), keep, maxAgeDays, now))
    {
        Platform::DeleteLogFileIfUnused(path);
    }
}

}} // namespace Torvex::Logging
