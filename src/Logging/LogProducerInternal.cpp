/*
 * Queues entries in memory until a level test finds settings that allow logging, then passes them
 * to a file writer. IsEnabled triggers the set-up through TryConfigure; Log by itself only queues.
 * lock_ guards the writer, the queue and the drop count, while configured_ and maxLevel_ are
 * atomics, so that a level test after set-up takes no lock. configured_ goes from false to true
 * once and never back.
 */
#include "Logging/LogProducerInternal.h"

#include "Threading/ScopedLock.h"
#include "Logging/LogWriterClientFile.h"
#include "Logging/LogUnavailableNotice.h"
#include "Logging/LoggingSettings.h"
#include "Core/StringConversion.h"

#include <boost/make_shared.hpp>

namespace Torvex { namespace Logging {

namespace {

// Activation values (0 means never).
constexpr int ActivationOnFatal = 1;
constexpr int ActivationAtFirstTest = 2;

} // namespace

// Starting at Debug lets entries up to that level pass IsEnabled before set-up, so that callers
// still hand them over for the queue.
LogProducerInternal::LogProducerInternal()
    : maxLevel_(static_cast<int>(LogLevel::Debug)), configured_(false), droppedCount_(0)
{
}

LogProducerInternal::~LogProducerInternal() = default;

bool LogProducerInternal::Passes(LogLevel level) const
{
    return maxLevel_.load(std::memory_order_relaxed) >= static_cast<int>(level);
}

bool LogProducerInternal::IsEnabled(LogLevel level)
{
    if (!configured_.load(std::memory_order_acquire))
        TryConfigure(level == LogLevel::Fatal);
    return Passes(level);
}

void LogProducerInternal::Log(LogLevel level, const std::string& entry)
{
    // The acquire pairs with the exchange in TryConfigure: a thread that sees true also sees
    // writer_ and the final maxLevel_.
    if (!configured_.load(std::memory_order_acquire))
    {
        BufferMessage(level, entry);
        return;
    }
    if (!Passes(level))
        return;
    Threading::ScopedLock guard(lock_);
    writer_->Write(entry);
}

void LogProducerInternal::Log(LogLevel level, const std::wstring& entry)
{
    // Saves the conversion for an entry that would be refused anyway.
    if (configured_.load(std::memory_order_acquire) && !Passes(level))
        return;
    Log(level, Core::WideToUtf8(entry));
}

void LogProducerInternal::TryConfigure(bool fatal)
{
    Threading::ScopedLock guard(lock_);
    // Two threads can both see false in IsEnabled; the second finds the work done once it gets the
    // lock.
    if (configured_.load(std::memory_order_relaxed))
        return;
    const LoggingSettings& settings = LoggingSettings::Current();
    if (!(settings.activation == ActivationAtFirstTest || (fatal && settings.activation == ActivationOnFatal)))
        return;
    try
    {
        if (settings.logFolder.empty())
            return;
        // Stored before the flush, because FlushPending filters the queue by the configured level.
        maxLevel_.store(settings.maxLevel, std::memory_order_relaxed);
        writer_ = boost::make_shared<LogWriterClientFile>(settings.logFolder, settings.applicationName,
                                                          settings.compress, settings.maxFileSize, settings.maxFiles,
                                                          settings.maxAgeDays);
        writer_->Initialize();
        FlushPending();
        // Set last: until then other threads go to BufferMessage and wait there for the lock, so
        // no entry overtakes the queue.
        configured_.exchange(true, std::memory_order_acq_rel);
    }
    catch (const std::exception& error)
    {
        // Set-up never fails the caller: logging goes silent instead, and the operator is told.
        LogUnavailableNotice::Report(error);
        maxLevel_.store(0, std::memory_order_relaxed);
        ++droppedCount_;
        configured_.exchange(true, std::memory_order_acq_rel);
    }
    catch (...)
    {
        maxLevel_.store(0, std::memory_order_relaxed);
        ++droppedCount_;
        configured_.exchange(true, std::memory_order_acq_rel);
    }
}

void LogProducerInternal::BufferMessage(LogLevel level, const std::string& entry)
{
    Threading::ScopedLock guard(lock_);
    // Another thread may have finished the set-up since the caller looked; the entry would
    // otherwise stay in the queue for good.
    if (configured_.load(std::memory_order_relaxed))
    {
        if (Passes(level))
            writer_->Write(entry);
        return;
    }
    // The newcomer is dropped, not the oldest: 1003 entries leave the first 1000 and a count of 3.
    if (pending_.size() >= MaxPendingEntries)
    {
        ++droppedCount_;
        return;
    }
    pending_.push_back(PendingEntry{level, entry});
}

void LogProducerInternal::FlushPending()
{
    for (const PendingEntry& pending : pending_)
    {
        if (Passes(pending.level))
            writer_->Write(pending.entry);
    }
    pending_.clear();
    if (droppedCount_ > 0)
    {
        writer_->Write("\nDropped " + std::to_string(droppedCount_) +
                       " further messages prior to logging being configured\n\n");
        droppedCount_ = 0;
    }
}

}} // namespace Torvex::Logging
