#pragma once

#include "Threading/Mutex.h"
#include "Logging/ILogProducer.h"

#include <boost/shared_ptr.hpp>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>

namespace Torvex { namespace Logging {

class LogWriterClientFile;

// The producer the logger writes to. Until logging is set up it queues entries (at most
// MaxPendingEntries, the rest are counted); the first level test that the settings allow creates
// the log file writer, writes the queue and a notice of the count. A failed set-up is absorbed
// and silences the producer for good. Any thread may call it; writing is serialised.
class LogProducerInternal : public ILogProducer
{
public:
    static constexpr std::size_t MaxPendingEntries = 1000;

    LogProducerInternal();
    ~LogProducerInternal() override;

    bool IsEnabled(LogLevel level) override;
    // Throws what the writer throws once logging is set up (FilesystemException).
    void Log(LogLevel level, const std::string& entry) override;
    void Log(LogLevel level, const std::wstring& entry) override;

private:
    struct PendingEntry
    {
        LogLevel level;
        std::string entry;
    };

    bool Passes(LogLevel level) const;
    void TryConfigure(bool fatal);
    void BufferMessage(LogLevel level, const std::string& entry);
    void FlushPending();

    Threading::Mutex lock_;
    boost::shared_ptr<LogWriterClientFile> writer_;
    // Read without the lock by level tests.
    std::atomic<int> maxLevel_;
    std::atomic<bool> configured_;
    std::uint32_t droppedCount_;
    std::deque<PendingEntry> pending_;
};

}} // namespace Torvex::Logging
