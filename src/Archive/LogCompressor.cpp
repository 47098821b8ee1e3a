#include "Archive/LogCompressor.h"

#include "Archive/ZipArchiveWriter.h"
#include "Threading/Mutex.h"
#include "Threading/ScopedLock.h"

#include <boost/filesystem/operations.hpp>

#include <cerrno>
#include <deque>
#include <thread>
#include <utility>

namespace Torvex { namespace Archive {

namespace fs = boost::filesystem;
using boost::system::error_code;
using Threading::ScopedLock;

struct LogCompressor::State
{
    Threading::Mutex lock;
    bool running = false;
    bool stopped = false;
    std::deque<CompressionJob> queue;
    PauseFunction pause;
};

namespace {

void SleepFor(std::chrono::milliseconds duration)
{
    std::this_thread::sleep_for(duration);
}

void Notify(const CompletionCallback& callback, const fs::path& path, const error_code& outcome)
{
    if (!callback)
    {
        return;
    }
    // A throwing callback must not end the worker and leave the queue unserved.
    try
    {
        callback(path, outcome);
    }
    catch (...)
    {
    }
}

// One try: the archive is kept and the log file deleted only when the archive was closed cleanly.
error_code AttemptCompression(const fs::path& logFile, const fs::path& archivePath)
{
    error_code outcome;
    bool archiveOpened = false;
    {
        std::unique_ptr<Archive::ZipArchiveWriter> writer = Archive::ZipArchiveWriter::Create(archivePath, outcome);
        // A failed open touched nothing at that path, which may be someone else's file or folder.
        archiveOpened = writer != nullptr && !outcome;
        if (!outcome)
        {
            writer->AddFile(logFile, outcome);
        }
        if (!outcome)
        {
            writer->Close(outcome);
        }
    }
    error_code ignored;
    if (outcome)
    {
        if (archiveOpened)
        {
            fs::remove(archivePath, ignored);
        }
    }
    else
    {
        fs::remove(logFile, ignored);
    }
    return outcome;
}

} // namespace

LogCompressor::LogCompressor()
    : LogCompressor(PauseFunction(&SleepFor))
{
}

LogCompressor::LogCompressor(PauseFunction pause)
    : state_(std::make_shared<State>())
{
    state_->pause = pause ? std::move(pause) : PauseFunction(&SleepFor);
}

LogCompressor::~LogCompressor()
{
    if (worker_.joinable())
    {
        if (worker_.get_id() == boost::this_thread::get_id())
        {
            // A callback dropped the last owner: this thread is the worker and cannot wait for
            // itself. It ends on its own after this callback; the state it uses stays alive.
            {
                ScopedLock guard(state_->lock);
                state_->stopped = true;
            }
            worker_.detach();
        }
        else
        {
            worker_.join();
        }
    }
    ScopedLock guard(state_->lock);
    state_->queue.clear();
}

void LogCompressor::Compress(const fs::path& logFile, CompletionCallback callback)
{
    ScopedLock guard(state_->lock);
    if (state_->stopped)
    {
        return;
    }
    state_->queue.push_back(CompressionJob{logFile, std::move(callback)});
    if (!state_->running)
    {
        try
        {
            StartWorker();
        }
        catch (...)
        {
            state_->queue.pop_back();
            throw;
        }
    }
}

void LogCompressor::Stop()
{
    ScopedLock guard(state_->lock);
    state_->stopped = true;
}

fs::path LogCompressor::MakeArchivePath(const fs::path& logFile)
{
    fs::path archive = logFile;
    return archive.replace_extension(".zip");
}

void LogCompressor::StartWorker()
{
    // The previous worker has cleared `running` and is only returning; joining it is quick.
    if (worker_.joinable())
    {
        worker_.join();
    }
    worker_ = boost::thread(&LogCompressor::WorkerLoop, state_);
    state_->running = true;
}

void LogCompressor::WorkerLoop(const std::shared_ptr<State>& state)
{
    for (;;)
    {
        CompressionJob job;
        {
            ScopedLock guard(state->lock);
            if (state->queue.empty() || state->stopped)
            {
                state->running = false;
                return;
            }
            job = std::move(state->queue.front());
            state->queue.pop_front();
        }
        ProcessJob(*state, job);
    }
}

void LogCompressor::ProcessJob(State& state, const CompressionJob& job)
{
    error_code statusError;
    const fs::file_status status = fs::status(job.path, statusError);
    if (status.type() == fs::file_not_found)
    {
        Notify(job.callback, job.path, error_code(ENOENT, boost::system::generic_category()));
        return;
    }
    if (statusError)
    {
        // The file cannot even be looked at; report it like a missing one, with the real reason.
        Notify(job.callback, job.path, statusError);
        return;
    }

    const fs::path archivePath = MakeArchivePath(job.path);
    error_code outcome;
    for (int attempt = 1; attempt <= RetryAttempts; ++attempt)
    {
        if (attempt > 1)
        {
            try
            {
                state.pause(RetryPause);
            }
            catch (...)
            {
            }
        }
        try
        {
            outcome = AttemptCompression(job.path, archivePath);
        }
        catch (const std::bad_alloc&)
        {
            outcome = error_code(ENOMEM, boost::system::generic_category());
        }
        if (!outcome)
        {
            break;
        }
    }
    Notify(job.callback, archivePath, outcome);
}

}} // namespace Torvex::Archive
