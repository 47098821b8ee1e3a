/*
 * Keeps a byte count beside an owned allocation, which a lowered count leaves untouched.
 */
#include "Core/SimpleBuffer.h"

#include <cstring>
#include <new>
#include <stdexcept>
#include <utility>

namespace Torvex { namespace Core {

// Size 0 still allocates one byte, so Data() is not null in a new buffer.
SimpleBuffer::SimpleBuffer(std::uint64_t size)
    : size_(size), data_(std::make_unique<std::uint8_t[]>(static_cast<std::size_t>(size == 0 ? 1 : size)))
{
}

SimpleBuffer::SimpleBuffer(const void* data, std::uint64_t size) : SimpleBuffer(size)
{
    if (size != 0)
    {
        std::memcpy(data_.get(), data, static_cast<std::size_t>(size));
    }
}

SimpleBuffer::SimpleBuffer(SimpleBuffer&& other) noexcept
    : boost::noncopyable(), size_(other.size_), data_(std::move(other.data_))
{
    other.size_ = 0;
}

SimpleBuffer& SimpleBuffer::operator=(SimpleBuffer&& other) noexcept
{
    // The old bytes are freed with the temporary, and moving a buffer onto itself keeps its
    // contents.
    SimpleBuffer taken(std::move(other));
    Swap(taken);
    return *this;
}

void SimpleBuffer::SetSize(std::uint64_t size)
{
    // Compared with the current size, not the allocation: after 100 is lowered to 60, 80 throws.
    if (size > size_)
    {
        throw std::length_error("SimpleBuffer can only shrink");
    }
    size_ = size;
}

void SimpleBuffer::Swap(SimpleBuffer& other) noexcept
{
    std::swap(size_, other.size_);
    std::swap(data_, other.data_);
}

}} // namespace Torvex::Core
