#pragma once

#include <boost/filesystem/path.hpp>
#include <boost/function.hpp>
#include <boost/noncopyable.hpp>
#include <boost/system/error_code.hpp>

namespace Torvex { namespace Archive {

// Called on the compressor's worker with the archive's path and the outcome of the last attempt.
using CompletionCallback =
    boost::function<void(const boost::filesystem::path& archivePath, const boost::system::error_code& outcome)>;

// Packs finished log files into zip archives beside them, off the logging thread.
class ILogCompressor : private boost::noncopyable
{
public:
    virtual ~ILogCompressor() = default;

    // Queues one file; returns at once.
    virtual void Compress(const boost::filesystem::path& logFile, CompletionCallback callback) = 0;

    // Refuses new jobs and ends the worker after the job in progress.
    virtual void Stop() = 0;
};

}} // namespace Torvex::Archive
