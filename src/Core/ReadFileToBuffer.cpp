/*
 * Loads a file into one buffer under an upper bound on its size. A reported length is checked
 * before anything is allocated and then read in one call. A length of zero may mean either an
 * empty file or an unknown size, so it leads to a loop that collects chunks until a read returns
 * nothing.
 */
#include "Core/ReadFileToBuffer.h"

#include "Core/BinaryFileFactory.h"
#include "Core/FilesystemException.h"

#include <boost/make_shared.hpp>
#include <boost/system/error_code.hpp>

#include <cerrno>
#include <cstring>
#include <vector>

namespace Torvex { namespace Core {

namespace {

// The location comes from the caller, so the macro is expanded at the check that failed.
[[noreturn]] void ThrowTooLarge(const boost::filesystem::path& file, std::uint64_t maxLength,
                                const Core::ThrowLocation& location)
{
    throw FilesystemException(location)
        << TagErrorMessage("the file is larger than " + std::to_string(maxLength) + " bytes")
        << TagErrorCode(boost::system::error_code(EFBIG, boost::system::system_category())) << TagErrorPath(file);
}

} // namespace

boost::shared_ptr<SimpleBuffer> ReadFileToBuffer(const boost::filesystem::path& file, std::uint64_t maxLength)
{
    const boost::shared_ptr<IBinaryFile> input = BinaryFileFactory::Instance().OpenReadOnly(file);
    const std::uint64_t length = input->GetLength();
    if (length > maxLength)
    {
        ThrowTooLarge(file, maxLength, TORVEX_THROW_LOCATION);
    }
    if (length != 0)
    {
        auto buffer = boost::make_shared<SimpleBuffer>(length);
        input->Read(MutableBufferDescriptor{buffer->Data(), buffer->Size()}, 0, length);
        return buffer;
    }

    // No size known: read until the end, never beyond the bound.
    std::vector<std::uint8_t> bytes;
    SimpleBuffer chunk(65536);
    for (;;)
    {
        const std::uint64_t count =
            input->ReadSome(MutableBufferDescriptor{chunk.Data(), chunk.Size()}, 0, chunk.Size());
        if (count == 0)
        {
            break;
        }
        // Checked before the chunk is added: with a bound of 100000, 65536 bytes held and 40000
        // more are refused, while exactly 100000 pass.
        if (bytes.size() + count > maxLength)
        {
            ThrowTooLarge(file, maxLength, TORVEX_THROW_LOCATION);
        }
        bytes.insert(bytes.end(), chunk.Data(), chunk.Data() + count);
    }
    auto buffer = boost::make_shared<SimpleBuffer>(bytes.size());
    // An empty vector may give a null pointer, which memcpy must not get even for zero bytes.
    if (!bytes.empty())
    {
        std::memcpy(buffer->Data(), bytes.data(), bytes.size());
    }
    return buffer;
}

}} // namespace Torvex::Core
