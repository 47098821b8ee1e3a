#pragma once

namespace Torvex { namespace Utility {

// Owns a Windows kernel handle and closes it. Both "no handle" values of the API (null and
// INVALID_HANDLE_VALUE) count as not open.
class HandleWindows
{
public:
    // Takes `handle` as it is, so that the result of a Create... call can be handed over directly.
    explicit HandleWindows(void* handle) : handle_(handle) {}
    ~HandleWindows();
    HandleWindows(const HandleWindows&) = delete;
    HandleWindows& operator=(const HandleWindows&) = delete;

    void* Get() const { return handle_; }
    bool IsOpen() const;
    // Hands the handle on; the object then owns nothing.
    void* Release();

private:
    void* handle_;
};

}} // namespace Torvex::Utility
