#pragma once

#include <boost/noncopyable.hpp>

#include <cstdint>
#include <memory>

namespace Torvex { namespace Core {

// An owning byte buffer, movable but not copyable. The size may be lowered after the bytes were filled in (decoding into
// a buffer made for the largest possible result); the allocation stays.
class SimpleBuffer : private boost::noncopyable
{
public:
    // Bytes not initialised.
    explicit SimpleBuffer(std::uint64_t size);
    // Bytes copied.
    SimpleBuffer(const void* data, std::uint64_t size);
    // Moving leaves the source empty (size 0, no bytes), so buffers can be returned by value.
    SimpleBuffer(SimpleBuffer&& other) noexcept;
    SimpleBuffer& operator=(SimpleBuffer&& other) noexcept;

    std::uint64_t Size() const { return size_; }
    void SetSize(std::uint64_t size);
    std::uint8_t* Data() { return data_.get(); }
    const std::uint8_t* Data() const { return data_.get(); }

    void Swap(SimpleBuffer& other) noexcept;

private:
    std::uint64_t size_;
    std::unique_ptr<std::uint8_t[]> data_;
};

// A non-owning view of bytes that must outlive the call it is passed to.
struct ConstBufferDescriptor
{
    const std::uint8_t* data;
    std::uint64_t size;
};

struct MutableBufferDescriptor
{
    std::uint8_t* data;
    std::uint64_t size;
};

}} // namespace Torvex::Core
