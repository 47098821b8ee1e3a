#pragma once

#include "Archive/ISerializable.h"

#include <cstdint>
#include <ctime>

namespace Torvex { namespace Archive {

// Info-ZIP's extended timestamp extra field ("UT") carrying only the modification time:
// header id 0x5455, data size 5, flags 1, then the time as seconds since 1970 UTC, all
// little-endian, 9 bytes in all.
class ExtendedTimeBlock : public Archive::ISerializable
{
public:
    static constexpr std::uint16_t HeaderId = 0x5455;
    static constexpr std::uint16_t DataSize = 5;
    static constexpr std::uint8_t FlagModificationTime = 1;
    static constexpr std::uint64_t SerializedSize = 9;

    // Keeps the low 32 bits of the time, as the field holds.
    explicit ExtendedTimeBlock(std::time_t modificationTime);

    std::uint64_t GetSerializedSize() const override;
    void SerializeTo(const Core::MutableBufferDescriptor& buffer) const override;

private:
    std::uint16_t headerId_;
    std::uint16_t dataSize_;
    std::uint8_t flags_;
    std::uint32_t modificationTime_;
};

}} // namespace Torvex::Archive
