#pragma once

#include "Archive/ILogCompressor.h"
#include "Logging/ILogWriter.h"
#include "Logging/LogFileInfo.h"

#include <boost/date_time/posix_time/ptime.hpp>
#include <boost/enable_shared_from_this.hpp>
#include <boost/filesystem/path.hpp>
#include <boost/function.hpp>
#include <boost/optional.hpp>
#include <boost/shared_ptr.hpp>

#include <cstdint>
#include <string>
#include <vector>

namespace Torvex { namespace Logging {

// The policy of the log files: names "<applicationName>-YYYY-MM-DDTHH-MM-SSZ.log" after the UTC
// time a file was started; a new file when the next line would carry the current one past
// maxFileSize or when the time enters a new rollover period; reopening of the current period's
// file at start, and appending to another process's file of the current period rather than
// starting one more; retention of the maxFiles newest files, none older than maxAgeDays; hand-off of
// finished files to the compressor. Everything that touches the file system is left to the
// derived class. Not thread-safe: the caller serialises Initialize and Write.
class LogWriterClientFileBase : public ILogWriter, public boost::enable_shared_from_this<LogWriterClientFileBase>
{
public:
    // The current UTC time to the whole second. It may be called from the compressor's thread.
    using Clock = boost::function<boost::posix_time::ptime()>;

    // An empty clock means the system clock; no rolloverHours means the configured value.
    LogWriterClientFileBase(const std::wstring& logFolder, const std::wstring& applicationName, bool compress,
                            boost::optional<std::uint64_t> maxFileSize, int maxFiles, int maxAgeDays,
                            boost::shared_ptr<Archive::ILogCompressor> compressor, Clock clock,
                            boost::optional<unsigned int> rolloverHours);
    // Stops the compressor: a compression in progress finishes, queued ones are dropped.
    ~LogWriterClientFileBase() override;

    // Retention, reopening of the current period's newest log file, compression of older files.
    void Initialize();

    // Appends entry and "\n", flushed before returning; rolls over first when due. Throws
    // FilesystemException when the file cannot be created or written.
    void Write(const std::string& entry) override;

    virtual bool IsOpen() const = 0;
    virtual void Close() = 0;
    // Deletes the files beyond the keep newest, and files older than maxAgeDays except the newest;
    // a file that another writer holds open stays. The caller holds the folder lock.
    virtual void DeleteOldFiles(int keep, int maxAgeDays, const boost::posix_time::ptime& now) = 0;
    // The regular ".log" and ".zip" files of the folder whose whole names are those of this
    // writer's files (IsLogFileName), sorted by name, which is oldest first. Links are left out.
    virtual std::vector<LogFileInfo> ListLogFiles() const = 0;

    // The configured rollover period ("Torvex.Application.LogRolloverHours", default 24),
    // normalised; throws ConfigurationErrorsException when the value is not a number.
    static unsigned int GetRolloverHours();
    // 1..24 raised to the next divisor of 24; anything else gives 24.
    static unsigned int NormalizeRolloverHours(unsigned int hours);
    // Same UTC day and the same period of periodHours within it.
    static bool IsSamePeriod(const boost::posix_time::ptime& first, const boost::posix_time::ptime& second,
                             unsigned int periodHours);
    // The system's current UTC time to the whole second.
    static boost::posix_time::ptime CurrentUtcSecond();
    // "<applicationName>-YYYY-MM-DDTHH-MM-SSZ.log".
    static std::wstring MakeLogFileName(const std::wstring& applicationName, const boost::posix_time::ptime& time);
    // True when the name is one that MakeLogFileName makes, with ".log", or the archive's ".zip".
    static bool IsLogFileName(const std::wstring& applicationName, const std::string& fileName);
    // The UTC time in a name that IsLogFileName accepts: when the file was started. Not a date
    // time for any other name or an impossible date. The period a file belongs to is read here,
    // never from its modification time, which any write (or `touch`) moves on.
    static boost::posix_time::ptime TimeInLogFileName(const std::wstring& applicationName,
                                                      const std::string& fileName);
    // The files the retention rule removes from a listing sorted oldest first.
    static std::vector<boost::filesystem::path> SelectFilesToDelete(const std::vector<LogFileInfo>& files, int keep,
                                                                    int maxAgeDays,
                                                                    const boost::posix_time::ptime& now);

    const boost::filesystem::path& GetCurrentPath() const { return currentPath_; }
    std::uint64_t GetCurrentSize() const { return currentSize_; }
    unsigned int GetPeriodHours() const { return rolloverHours_; }

protected:
    // Creates the file for writing; must not replace an existing file (fails with EEXIST).
    virtual void CreateNewLogFileImpl(const boost::filesystem::path& path) = 0;
    virtual void FlushDataImpl(const std::string& data) = 0;
    // Opens the file for appending; false when it cannot be opened.
    virtual bool OpenExistingLogFile(const boost::filesystem::path& path) = 0;

    // Keeps the log writers of other processes from choosing, creating or deleting log files of
    // the folder until the result goes away; the writers of one period then share one file.
    // Without an override nothing is locked.
    virtual boost::shared_ptr<void> LockFolder() const;

    const boost::filesystem::path& GetLogFolder() const { return logFolder_; }
    const std::wstring& GetApplicationName() const { return applicationName_; }
    boost::posix_time::ptime Now() const;

private:
    // Opens the folder's newest log file for appending when it is of the current period, is not
    // the file just finished and takes the line; the caller holds the folder lock.
    bool JoinCurrentLogFile(std::uint64_t lineLength);
    void CreateNewLogFile();
    void CompressLogFile(const boost::filesystem::path& path);
    bool IsSizeExceeded(std::uint64_t lineLength) const;

    boost::filesystem::path logFolder_;
    boost::optional<std::uint64_t> maxFileSize_;
    int maxFiles_;
    int maxAgeDays_;
    bool compress_;
    std::wstring applicationName_;
    unsigned int rolloverHours_;
    std::uint64_t currentSize_;
    boost::posix_time::ptime currentFileTime_;
    boost::filesystem::path currentPath_;
    boost::shared_ptr<Archive::ILogCompressor> compressor_;
    Clock clock_;
    // Time stamp of the last file name this writer created; names never repeat.
    boost::posix_time::ptime lastNameTime_;
    // Reused for the entry and its line end.
    std::string line_;
};

}} // namespace Torvex::Logging
