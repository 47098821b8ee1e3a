#pragma once

#include "Logging/LogWriterClientFileBase.h"
#include "Logging/StdioFileHandle.h"

#include <boost/shared_ptr.hpp>

namespace Torvex { namespace Logging {

// Log files written through C stdio streams, each entry flushed at once.
class LogWriterClientFile : public LogWriterClientFileBase
{
public:
    // Creates the folder (with its parents) and a LogCompressor; throws FilesystemException when
    // the folder cannot be created or others could change it (Platform::PrepareLogFolder),
    // ConfigurationErrorsException for a malformed rollover setting.
    LogWriterClientFile(const std::wstring& logFolder, const std::wstring& applicationName, bool compress,
                        boost::optional<std::uint64_t> maxFileSize, int maxFiles, int maxAgeDays);
    // The same with a given compressor, clock and rollover period (see the base class).
    LogWriterClientFile(const std::wstring& logFolder, const std::wstring& applicationName, bool compress,
                        boost::optional<std::uint64_t> maxFileSize, int maxFiles, int maxAgeDays,
                        boost::shared_ptr<Archive::ILogCompressor> compressor, Clock clock,
                        boost::optional<unsigned int> rolloverHours);
    ~LogWriterClientFile() override;

    bool IsOpen() const override;
    void Close() override;
    void DeleteOldFiles(int keep, int maxAgeDays, const boost::posix_time::ptime& now) override;
    std::vector<LogFileInfo> ListLogFiles() const override;

protected:
    void CreateNewLogFileImpl(const boost::filesystem::path& path) override;
    void FlushDataImpl(const std::string& data) override;
    bool OpenExistingLogFile(const boost::filesystem::path& path) override;
    boost::shared_ptr<void> LockFolder() const override;

private:
    void PrepareOutputDirectory();

    boost::shared_ptr<StdioFileHandle> file_;
};

}} // namespace Torvex::Logging
