/*
 * Puts the shared checks in front of the virtual calls that do the transfer. Read goes through
 * ReadSome, so both check the range before DoRead, as Write does before DoWrite.
 */
#include "Core/IBinaryFile.h"

#include "Core/FilesystemException.h"

#include <cerrno>

namespace Torvex { namespace Core {

void IBinaryFile::CheckRange(std::uint64_t bufferSize, std::uint64_t offset, std::uint64_t count) const
{
    // The offset is tested first so that the subtraction cannot wrap, and no sum can overflow.
    // With size 10 and offset 8, a count of 2 passes and 3 throws; offset 10 with count 0 passes.
    if (offset > bufferSize || count > bufferSize - offset)
    {
        throw FilesystemException(TORVEX_THROW_LOCATION)
            << TagErrorCode(boost::system::error_code(EINVAL, boost::system::system_category()))
            << TagErrorPath(GetPath());
    }
}

void IBinaryFile::Read(const MutableBufferDescriptor& buffer, std::uint64_t offset, std::uint64_t count)
{
    // Bytes read before the end stay in the buffer when this throws.
    if (ReadSome(buffer, offset, count) < count)
    {
        throw FilesystemException(TORVEX_THROW_LOCATION)
            << TagErrorCode(boost::system::error_code(EIO, boost::system::generic_category()))
            << TagErrorPath(GetPath());
    }
}

std::uint64_t IBinaryFile::ReadSome(const MutableBufferDescriptor& buffer, std::uint64_t offset,
                                    std::uint64_t count)
{
    CheckRange(buffer.size, offset, count);
    return DoRead(buffer, offset, count);
}

void IBinaryFile::Write(const ConstBufferDescriptor& buffer, std::uint64_t offset, std::uint64_t count)
{
    CheckRange(buffer.size, offset, count);
    DoWrite(buffer, offset, count);
}

}} // namespace Torvex::Core
