#pragma once

#include <string>

namespace Torvex { namespace Core {

// Removes a temporary file when it goes away, unless Release() said the file was moved into place.
class TemporaryFilePosix
{
public:
    explicit TemporaryFilePosix(std::string path) : path_(std::move(path)) {}
    ~TemporaryFilePosix();
    TemporaryFilePosix(const TemporaryFilePosix&) = delete;
    TemporaryFilePosix& operator=(const TemporaryFilePosix&) = delete;

    const std::string& Path() const { return path_; }
    void Release() { path_.clear(); }

private:
    std::string path_;
};

}} // namespace Torvex::Core
