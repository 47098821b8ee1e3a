/*
 * Writes the field byte by byte with shifts instead of copying the members, so the result depends
 * neither on the machine's byte order nor on padding. The constructor sets the values; SerializeTo
 * checks the buffer and writes them.
 */
#include "Archive/ExtendedTimeBlock.h"

#include "Core/RuntimeException.h"

namespace Torvex { namespace Archive {

namespace {

void PutLittleEndian16(std::uint8_t* out, std::uint16_t value)
{
    out[0] = static_cast<std::uint8_t>(value & 0xFFu);
    out[1] = static_cast<std::uint8_t>(value >> 8);
}

void PutLittleEndian32(std::uint8_t* out, std::uint32_t value)
{
    for (int i = 0; i < 4; ++i)
    {
        // Lowest byte first: 0x12345678 is stored as 78 56 34 12.
        out[i] = static_cast<std::uint8_t>((value >> (8 * i)) & 0xFFu);
    }
}

} // namespace

ExtendedTimeBlock::ExtendedTimeBlock(std::time_t modificationTime)
    : headerId_(HeaderId)
    , dataSize_(DataSize)
    , flags_(FlagModificationTime)
    , modificationTime_(static_cast<std::uint32_t>(static_cast<std::uint64_t>(modificationTime) & 0xFFFFFFFFu))
{
}

std::uint64_t ExtendedTimeBlock::GetSerializedSize() const
{
    return SerializedSize;
}

void ExtendedTimeBlock::SerializeTo(const Core::MutableBufferDescriptor& buffer) const
{
    // Checked before the first write, so a refused buffer stays unchanged.
    if (buffer.data == nullptr || buffer.size < SerializedSize)
    {
        throw Core::RuntimeException(TORVEX_THROW_LOCATION)
            << Core::TagErrorMessage("buffer too small for the extended timestamp field");
    }
    // The offsets 0, 2, 4 and 5 follow from the widths 2, 2, 1 and 4.
    PutLittleEndian16(buffer.data, headerId_);
    PutLittleEndian16(buffer.data + 2, dataSize_);
    buffer.data[4] = flags_;
    PutLittleEndian32(buffer.data + 5, modificationTime_);
}

}} // namespace Torvex::Archive
