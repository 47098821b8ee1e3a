/*
 * Decides which log file an entry goes to and when that file gives way to the next. Initialize
 * tidies the folder and may resume the newest file. Write closes the open file when the line would
 * exceed the size limit or the rollover period has changed, then joins a file already in the
 * folder or creates one. File names carry a UTC start time, which drives both order and periods.
 * Derived classes supply the file operations. Write takes no thread lock, so its callers must
 * serialise it.
 */
#include "Logging/LogWriterClientFileBase.h"

#include "Core/ErrorInfo.h"
#include "Core/FilesystemException.h"
#include "Framework/ConfigurationManager.h"
#include "Core/StringConversion.h"
#include "Core/TimeFormatting.h"

#include <boost/date_time/gregorian/gregorian_types.hpp>
#include <boost/date_time/posix_time/conversion.hpp>
#include <boost/date_time/posix_time/posix_time_duration.hpp>
#include <boost/exception/get_error_info.hpp>
#include <boost/filesystem/operations.hpp>
#include <boost/weak_ptr.hpp>

#include <algorithm>
#include <ctime>
#include <stdexcept>
#include <utility>

namespace Torvex { namespace Logging {

namespace {

const char* const RolloverHoursKey = "Torvex.Application.LogRolloverHours";
constexpr unsigned int DefaultRolloverHours = 24;
const char* const FileNameTimeFormat = "%Y-%m-%dT%H:%M:%SZ";
const char* const LogExtension = ".log";
const char* const ArchiveExtension = ".zip";
// Further names tried when a file of the chosen name already exists.
constexpr int MaxNameAttempts = 100;

bool IsAlreadyExists(const Core::FilesystemException& error)
{
    const boost::system::error_code* code = boost::get_error_info<Core::TagErrorCode>(error);
    // Compares with the portable condition, so the code may come from any category that maps to
    // it.
    return code != nullptr && *code == boost::system::errc::file_exists;
}

} // namespace

LogWriterClientFileBase::LogWriterClientFileBase(const std::wstring& logFolder, const std::wstring& applicationName,
                                                 bool compress, boost::optional<std::uint64_t> maxFileSize,
                                                 int maxFiles, int maxAgeDays,
                                                 boost::shared_ptr<Archive::ILogCompressor> compressor, Clock clock,
                                                 boost::optional<unsigned int> rolloverHours)
    : logFolder_(Core::WideToUtf8(logFolder)),
      maxFileSize_(maxFileSize),
      maxFiles_(maxFiles),
      maxAgeDays_(maxAgeDays),
      compress_(compress),
      applicationName_(applicationName),
      rolloverHours_(rolloverHours ? NormalizeRolloverHours(*rolloverHours) : GetRolloverHours()),
      currentSize_(0),
      compressor_(std::move(compressor)),
      clock_(std::move(clock))
{
    // An empty clock, as the shorter constructor of LogWriterClientFile passes, means the system
    // time.
    if (!clock_)
        clock_ = &LogWriterClientFileBase::CurrentUtcSecond;
}

LogWriterClientFileBase::~LogWriterClientFileBase()
{
    // By now no weak pointer to this writer can be locked, so a compression callback that starts
    // this late returns early.
    if (compressor_)
        compressor_->Stop();
}

unsigned int LogWriterClientFileBase::GetRolloverHours()
{
    return NormalizeRolloverHours(
        Framework::ConfigurationManager::Instance().InternalGet<unsigned int>(RolloverHoursKey, DefaultRolloverHours));
}

unsigned int LogWriterClientFileBase::NormalizeRolloverHours(unsigned int hours)
{
    // Out of range means a whole day. Other values grow to the next divisor of 24, so that periods
    // begin at the same hours every day: 5 becomes 6, 9 becomes 12 and 13 becomes 24.
    if (hours < 1 || hours > 24)
        return DefaultRolloverHours;
    while (24 % hours != 0)
        ++hours;
    return hours;
}

bool LogWriterClientFileBase::IsSamePeriod(const boost::posix_time::ptime& first,
                                           const boost::posix_time::ptime& second, unsigned int periodHours)
{
    // An unknown time matches nothing, not even another unknown one, so a file whose name holds no
    // valid time is never resumed.
    if (first.is_special() || second.is_special())
        return false;
    if (first.date() != second.date())
        return false;
    const auto firstHour = static_cast<unsigned int>(first.time_of_day().hours());
    const auto secondHour = static_cast<unsigned int>(second.time_of_day().hours());
    // Integer division numbers the periods of a day: with 6 hours, 05:59 lies in period 0 and
    // 06:00 in period 1.
    return firstHour / periodHours == secondHour / periodHours;
}

boost::posix_time::ptime LogWriterClientFileBase::CurrentUtcSecond()
{
    // The calendar conversion is the costly part; it only changes once a second.
    thread_local std::time_t cachedSecond = -1;
    thread_local boost::posix_time::ptime cachedTime;
    const std::time_t now = std::time(nullptr);
    // The second test covers a thread's first call even if time() itself returns the initial -1.
    if (now != cachedSecond || cachedTime.is_special())
    {
        std::tm utc{};
        if (gmtime_r(&now, &utc) == nullptr)
            throw std::runtime_error("could not convert calendar time to UTC time");
        cachedTime = boost::posix_time::ptime_from_tm(utc);
        cachedSecond = now;
    }
    return cachedTime;
}

std::wstring LogWriterClientFileBase::MakeLogFileName(const std::wstring& applicationName,
                                                      const boost::posix_time::ptime& time)
{
    // Colons are not allowed in file names everywhere.
    std::string stamp = Core::FormatTime(time, FileNameTimeFormat);
    // For "app" at 14:07:09 on 5 March 2024 the name becomes app-2024-03-05T14-07-09Z.log.
    std::replace(stamp.begin(), stamp.end(), ':', '-');
    return applicationName + L"-" + Core::AsciiToWide(stamp) + Core::AsciiToWide(LogExtension);
}

bool LogWriterClientFileBase::IsLogFileName(const std::wstring& applicationName, const std::string& fileName)
{
    // "-YYYY-MM-DDTHH-MM-SSZ": digits everywhere but at these places.
    static const char Stamp[] = "-0000-00-00T00-00-00Z";
    const std::string prefix = Core::WideToUtf8(applicationName);
    const std::size_t stampLength = sizeof(Stamp) - 1;
    const std::size_t extensionLength = 4;
    // The exact length keeps programs with a common prefix apart: for "app" a name has 3 + 21 + 4
    // = 28 characters, so the logs of "app-tool" do not match.
    if (fileName.size() != prefix.size() + stampLength + extensionLength ||
        fileName.compare(0, prefix.size(), prefix) != 0)
        return false;
    for (std::size_t i = 0; i < stampLength; ++i)
    {
        const char c = fileName[prefix.size() + i];
        // Only the shape is checked: a month 13 passes here and is refused by TimeInLogFileName.
        if (Stamp[i] == '0' ? (c < '0' || c > '9') : c != Stamp[i])
            return false;
    }
    const std::string extension = fileName.substr(fileName.size() - extensionLength);
    return extension == LogExtension || extension == ArchiveExtension;
}

boost::posix_time::ptime LogWriterClientFileBase::TimeInLogFileName(const std::wstring& applicationName,
                                                                   const std::string& fileName)
{
    if (!IsLogFileName(applicationName, fileName))
        return boost::posix_time::ptime();
    // "-YYYY-MM-DDTHH-MM-SSZ" right after the application's name, digits checked above.
    const char* stamp = fileName.c_str() + Core::WideToUtf8(applicationName).size() + 1;
    // Offsets count from the first digit of the year: in 2024-03-05T14-07-09Z the hour is at 11,
    // the minute at 14 and the second at 17.
    const auto number = [stamp](std::size_t at, std::size_t length) {
        int value = 0;
        for (std::size_t i = at; i < at + length; ++i)
            value = value * 10 + (stamp[i] - '0');
        return value;
    };
    const int hours = number(11, 2);
    const int minutes = number(14, 2);
    const int seconds = number(17, 2);
    // Checked by hand, as a duration of 25 hours would silently carry into the next day.
    if (hours > 23 || minutes > 59 || seconds > 59)
        return boost::posix_time::ptime();
    try
    {
        const boost::gregorian::date day(static_cast<unsigned short>(number(0, 4)),
                                         static_cast<unsigned short>(number(5, 2)),
                                         static_cast<unsigned short>(number(8, 2)));
        return boost::posix_time::ptime(day, boost::posix_time::hours(hours) + boost::posix_time::minutes(minutes) +
                                                 boost::posix_time::seconds(seconds));
    }
    catch (const std::out_of_range&)
    {
        // Boost's date checks: a month 13 or a 31 February names no time.
        return boost::posix_time::ptime();
    }
}

// Expects the files oldest first, as ListLogFiles returns them; either limit alone is enough to
// select a file.
std::vector<boost::filesystem::path> LogWriterClientFileBase::SelectFilesToDelete(
    const std::vector<LogFileInfo>& files, int keep, int maxAgeDays, const boost::posix_time::ptime& now)
{
    std::vector<boost::filesystem::path> selected;
    const auto count = static_cast<long long>(files.size());
    for (long long i = 0; i < count; ++i)
    {
        const LogFileInfo& file = files[static_cast<std::size_t>(i)];
        // With 5 files and keep 2, indexes 0 to 2 are selected. A keep of 0 or less selects them
        // all, the newest included.
        const bool beyondCount = i < count - keep;
        bool tooOld = false;
        // The newest file is exempt from the age limit, though not from the count. An unknown time
        // never makes a file too old.
        if (i < count - 1 && !now.is_special() && !file.time.is_special())
        {
            // Whole hours, truncated toward zero, then whole days.
            const long long ageDays = (now - file.time).total_seconds() / 3600 / 24;
            // At a limit of 30, a file 30 days and 23 hours old stays (743 / 24 = 30) and one of
            // 31 days goes.
            tooOld = ageDays > maxAgeDays;
        }
        if (beyondCount || tooOld)
            selected.push_back(file.path);
    }
    return selected;
}

boost::posix_time::ptime LogWriterClientFileBase::Now() const
{
    return clock_();
}

// Call it before the first Write and once a shared_ptr owns the writer: it uses virtual methods,
// and CompressLogFile needs weak_from_this.
void LogWriterClientFileBase::Initialize()
{
    // Held to the end, so that the list stays true for other users of the lock while files are
    // deleted and reopened.
    const boost::shared_ptr<void> folderLock = LockFolder();
    const boost::posix_time::ptime now = Now();
    std::vector<LogFileInfo> files = ListLogFiles();
    // Most starts find nothing to delete: the folder is then read once.
    if (!SelectFilesToDelete(files, maxFiles_, maxAgeDays_, now).empty())
    {
        DeleteOldFiles(maxFiles_, maxAgeDays_, now);
        files = ListLogFiles();
    }
    for (std::size_t i = 0; i < files.size(); ++i)
    {
        const LogFileInfo& file = files[i];
        const bool isArchive = file.path.extension() == ArchiveExtension;
        const boost::posix_time::ptime started = TimeInLogFileName(applicationName_, file.path.filename().string());
        // Only the newest file can still be current. If it is an archive or cannot be opened,
        // nothing is open afterwards and the first Write finds or creates a file.
        if (i + 1 == files.size() && IsSamePeriod(started, now, rolloverHours_))
        {
            // Entries are only ever appended to a log file, never to an archive.
            if (!isArchive && OpenExistingLogFile(file.path))
            {
                currentPath_ = file.path;
                currentSize_ = file.size;
                currentFileTime_ = started;
            }
            break;
        }
        // Catches logs that earlier runs left uncompressed, the newest one too once its period has
        // passed.
        if (compress_ && !isArchive)
            CompressLogFile(file.path);
    }
}

// A line that fills the file exactly still fits: with a limit of 100 and 90 bytes used, 10 more
// pass and 11 do not. Without a limit the answer is false.
bool LogWriterClientFileBase::IsSizeExceeded(std::uint64_t lineLength) const
{
    // An empty file takes the line whatever its length: a new file would gain nothing.
    return maxFileSize_ && currentSize_ > 0 && *maxFileSize_ < currentSize_ + lineLength;
}

void LogWriterClientFileBase::Write(const std::string& entry)
{
    line_.assign(entry);
    line_.push_back('\n');
    if (IsOpen())
    {
        const boost::posix_time::ptime now = Now();
        if (IsSizeExceeded(line_.size()) || !IsSamePeriod(now, currentFileTime_, rolloverHours_))
        {
            // Closed first, so that this writer no longer holds the file when it is compressed or
            // considered for deletion.
            Close();
            if (compress_)
                CompressLogFile(currentPath_);
            else
            {
                const boost::shared_ptr<void> folderLock = LockFolder();
                // One fewer than the limit leaves room for the file opened below: with 2 allowed,
                // one old file stays. With compression on, the callback in CompressLogFile does
                // the deleting.
                DeleteOldFiles(maxFiles_ - 1, maxAgeDays_, now);
            }
        }
    }
    if (!IsOpen())
    {
        // One lock spans the look and the creation; otherwise two writers on the same folder could
        // miss each other's file and start one each.
        const boost::shared_ptr<void> folderLock = LockFolder();
        if (!JoinCurrentLogFile(line_.size()))
            CreateNewLogFile();
    }
    FlushDataImpl(line_);
    currentSize_ += line_.size();
}

bool LogWriterClientFileBase::JoinCurrentLogFile(std::uint64_t lineLength)
{
    const std::vector<LogFileInfo> files = ListLogFiles();
    if (files.empty())
        return false;
    const LogFileInfo& newest = files.back();
    // The same limit as in IsSizeExceeded, applied to the size the file has on disk.
    const bool fits = !maxFileSize_ || newest.size == 0 || newest.size + lineLength <= *maxFileSize_;
    const boost::posix_time::ptime started = TimeInLogFileName(applicationName_, newest.path.filename().string());
    // currentPath_ still names the file this writer has just closed, which must not be taken up
    // again. Opening comes last in the chain because it changes the open file, so the other
    // conditions have to hold first.
    if (newest.path == currentPath_ || newest.path.extension() == ArchiveExtension || !fits ||
        !IsSamePeriod(started, Now(), rolloverHours_) || !OpenExistingLogFile(newest.path))
        return false;
    currentPath_ = newest.path;
    currentSize_ = newest.size;
    currentFileTime_ = started;
    return true;
}

// The default does no locking; an empty pointer has nothing to release.
boost::shared_ptr<void> LogWriterClientFileBase::LockFolder() const
{
    return boost::shared_ptr<void>();
}

void LogWriterClientFileBase::CreateNewLogFile()
{
    const boost::posix_time::ptime now = Now();
    // Two files started within one second would get the same name, and the later one would
    // replace the earlier: the stamp moves on to the next free second instead.
    boost::posix_time::ptime stamp = now;
    // Three files begun at 10:00:05 are stamped 10:00:05, 10:00:06 and 10:00:07.
    if (!lastNameTime_.is_special() && stamp <= lastNameTime_)
        stamp = lastNameTime_ + boost::posix_time::seconds(1);
    for (int attempt = 1;; ++attempt)
    {
        const boost::filesystem::path path = logFolder_ / Core::WideToUtf8(MakeLogFileName(applicationName_, stamp));
        // The file just closed may be compressed or deleted by now, so creating one under its name
        // could succeed; the name is passed over instead.
        if (path == currentPath_)
        {
            stamp += boost::posix_time::seconds(1);
            continue;
        }
        try
        {
            CreateNewLogFileImpl(path);
        }
        catch (const Core::FilesystemException& error)
        {
            // Only a taken name is worth another second. Other failures, and a taken name at the
            // 100th attempt, go to the caller.
            if (!IsAlreadyExists(error) || attempt >= MaxNameAttempts)
                throw;
            stamp += boost::posix_time::seconds(1);
            continue;
        }
        lastNameTime_ = stamp;
        currentPath_ = path;
        currentSize_ = 0;
        // The real start, not the stamp: a stamp pushed from 05:59:59 to 06:00:00 could otherwise
        // count as another period, and the next Write would roll over again.
        currentFileTime_ = now;
        return;
    }
}

void LogWriterClientFileBase::CompressLogFile(const boost::filesystem::path& path)
{
    if (!compressor_)
        return;
    boost::system::error_code error;
    // Read before compression and later put on the archive, so that the age limit counts from the
    // last entry and not from the moment of compression.
    std::time_t modified = boost::filesystem::last_write_time(path, error);
    if (error)
        modified = boost::posix_time::to_time_t(Now());
    // A weak pointer keeps a waiting job from prolonging the writer's life.
    const boost::weak_ptr<LogWriterClientFileBase> weakSelf = weak_from_this();
    compressor_->Compress(path, [weakSelf, modified](const boost::filesystem::path& archivePath,
                                                     const boost::system::error_code&) {
        const boost::shared_ptr<LogWriterClientFileBase> self = weakSelf.lock();
        if (!self)
            return;
        // Runs on the compressor's thread; nothing may escape from here.
        try
        {
            boost::system::error_code ignored;
            boost::filesystem::last_write_time(archivePath, modified, ignored);
            const boost::shared_ptr<void> folderLock = self->LockFolder();
            // Keeps the full maxFiles_, unlike Write, which may have opened the next file in the
            // meantime.
            self->DeleteOldFiles(self->maxFiles_, self->maxAgeDays_, self->Now());
        }
        catch (...)
        {
        }
    });
}

}} // namespace Torvex::Logging
