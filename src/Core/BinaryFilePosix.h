#pragma once

#include "Core/IBinaryFile.h"

#include <boost/filesystem/path.hpp>

namespace Torvex { namespace Core {

// A file over a POSIX file descriptor, which the object owns and closes.
class BinaryFilePosix : public IBinaryFile
{
public:
    // Takes ownership of `descriptor`.
    BinaryFilePosix(const boost::filesystem::path& path, int descriptor);
    ~BinaryFilePosix() override;

    const boost::filesystem::path& GetPath() const override;

private:
    std::uint64_t DoGetLength() const override;
    std::uint64_t DoGetPosition() const override;
    std::uint64_t DoRead(const MutableBufferDescriptor& buffer, std::uint64_t offset, std::uint64_t count) override;
    void DoWrite(const ConstBufferDescriptor& buffer, std::uint64_t offset, std::uint64_t count) override;
    void DoFlush() override;
    void DoSeek(std::uint64_t position) override;
    void DoTruncate() override;

    // Throws FilesystemException with `error` (an errno value) and the path.
    [[noreturn]] void Fail(int error) const;

    boost::filesystem::path path_;
    int descriptor_;
};

}} // namespace Torvex::Core
