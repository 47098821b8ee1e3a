#pragma once

#include "Core/HandleWindows.h"
#include "Core/IBinaryFile.h"

#include <boost/filesystem/path.hpp>

namespace Torvex { namespace Core {

// A file over a Windows file handle, which the object owns and closes.
class BinaryFileWindows : public IBinaryFile
{
public:
    BinaryFileWindows(const boost::filesystem::path& path, HandleWindows handle);
    ~BinaryFileWindows() override;

    const boost::filesystem::path& GetPath() const override;

private:
    std::uint64_t DoGetLength() const override;
    std::uint64_t DoGetPosition() const override;
    std::uint64_t DoRead(const MutableBufferDescriptor& buffer, std::uint64_t offset, std::uint64_t count) override;
    void DoWrite(const ConstBufferDescriptor& buffer, std::uint64_t offset, std::uint64_t count) override;
    void DoFlush() override;
    void DoSeek(std::uint64_t position) override;
    void DoTruncate() override;

    // Throws FilesystemException with the thread's last error and the path.
    [[noreturn]] void Fail() const;

    boost::filesystem::path path_;
    HandleWindows handle_;
};

}} // namespace Torvex::Core
