/*
 * Loads a file by asking its length once, allocating that much and reading from offset 0.
 */
#include "Utility/ReadFileToBuffer.h"

#include "Utility/BinaryFileFactory.h"

#include <boost/make_shared.hpp>

namespace Torvex { namespace Utility {

boost::shared_ptr<SimpleBuffer> ReadFileToBuffer(const boost::filesystem::path& file)
{
    const boost::shared_ptr<IBinaryFile> input = BinaryFileFactory::Instance().OpenReadOnly(file);
    const std::uint64_t length = input->GetLength();
    auto buffer = boost::make_shared<SimpleBuffer>(length);
    // If the file grows after GetLength, only the bytes up to the earlier length are requested.
    input->Read(MutableBufferDescriptor{buffer->Data(), buffer->Size()}, 0, length);
    return buffer;
}

}} // namespace Torvex::Utility
