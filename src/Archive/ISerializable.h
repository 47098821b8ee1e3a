#pragma once

#include "Core/SimpleBuffer.h"

#include <boost/make_shared.hpp>
#include <boost/noncopyable.hpp>
#include <boost/shared_ptr.hpp>

#include <cstdint>

namespace Torvex { namespace Archive {

// An object with a fixed binary form.
class ISerializable : private boost::noncopyable
{
public:
    virtual ~ISerializable() = default;

    virtual std::uint64_t GetSerializedSize() const = 0;

    // Writes exactly GetSerializedSize() bytes to the start of the buffer; a smaller buffer is
    // refused with RuntimeException.
    virtual void SerializeTo(const Core::MutableBufferDescriptor& buffer) const = 0;

    // A buffer of GetSerializedSize() bytes holding the binary form.
    boost::shared_ptr<Core::SimpleBuffer> Serialize() const
    {
        auto buffer = boost::make_shared<Core::SimpleBuffer>(GetSerializedSize());
        SerializeTo(Core::MutableBufferDescriptor{buffer->Data(), buffer->Size()});
        return buffer;
    }
};

}} // namespace Torvex::Archive
