#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace Torvex { namespace Fuzz {

// Cuts a fuzzer input into fields, front to back. Taking more than is left yields what is left,
// so every input is usable.
class FuzzInput
{
public:
    FuzzInput(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}

    // One byte, 0 when nothing is left.
    std::uint8_t TakeByte();
    // A field whose length is the next byte.
    std::string TakeShortString();
    // Everything that is left.
    std::string TakeRest();

    const std::uint8_t* Data() const { return data_; }
    std::size_t Size() const { return size_; }

private:
    const std::uint8_t* data_;
    std::size_t size_;
};

}} // namespace Torvex::Fuzz
