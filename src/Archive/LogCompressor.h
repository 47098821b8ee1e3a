#pragma once

#include "Archive/ILogCompressor.h"

#include <boost/filesystem/path.hpp>
#include <boost/function.hpp>
#include <boost/thread/thread.hpp>

#include <chrono>
#include <memory>

namespace Torvex { namespace Archive {

// One queued file and whom to tell when it is done.
struct CompressionJob
{
    boost::filesystem::path path;
    CompletionCallback callback;
};

// Packs each queued log file into "<stem>.zip" beside it on a worker thread that runs only while
// there is work. A job succeeds or is retried up to RetryAttempts times in all, RetryPause apart;
// success deletes the log file, failure deletes the unfinished archive and keeps the log file.
// Callbacks run on the worker, one job at a time, in queue order.
class LogCompressor : public ILogCompressor
{
public:
    // Waits between two attempts of one job; tests pass one that does not wait.
    using PauseFunction = boost::function<void(std::chrono::milliseconds)>;

    static constexpr int RetryAttempts = 4;
    static constexpr std::chrono::milliseconds RetryPause{300};

    LogCompressor();
    explicit LogCompressor(PauseFunction pause);

    // Waits for the job in progress and any queued before Stop; jobs left in the queue are dropped
    // without their callbacks. Run on the worker itself (a callback releasing the last owner), it
    // lets that thread end on its own instead of joining it.
    ~LogCompressor() override;

    void Compress(const boost::filesystem::path& logFile, CompletionCallback callback) override;
    void Stop() override;

    // The archive beside a log file: its extension replaced by ".zip", or ".zip" appended.
    static boost::filesystem::path MakeArchivePath(const boost::filesystem::path& logFile);

private:
    // Everything the worker touches; shared with the worker so that it stays valid if the
    // compressor is destroyed on the worker thread.
    struct State;

    void StartWorker();
    static void WorkerLoop(const std::shared_ptr<State>& state);
    static void ProcessJob(State& state, const CompressionJob& job);

    std::shared_ptr<State> state_;
    boost::thread worker_;
};

}} // namespace Torvex::Archive
