#pragma once

#include <boost/filesystem/path.hpp>

#include <functional>

namespace Torvex { namespace Core {

// Removes one file when the process is interrupted while the object lives: by Ctrl-C, a service
// stop or a closed terminal (SIGINT, SIGTERM, SIGHUP on Linux; the console control events on
// Windows). The process then ends as the interruption would have ended it, with the same exit
// status. An interruption that was ignored when the object was made stays ignored. One object at
// a time in a process: the handlers are the process's.
class RemoveOnInterrupt
{
public:
    RemoveOnInterrupt();
    // Stops watching and puts back the handling that was in place.
    ~RemoveOnInterrupt();
    RemoveOnInterrupt(const RemoveOnInterrupt&) = delete;
    RemoveOnInterrupt& operator=(const RemoveOnInterrupt&) = delete;

    // Runs `make`, which makes a file and gives its path (empty when it made none), and watches
    // that file. Interruptions wait until the path is watched, so none falls between.
    void Watch(const std::function<boost::filesystem::path()>& make);
    // Stops watching: the file has been removed or has taken another name.
    void Clear();
};

}} // namespace Torvex::Core
