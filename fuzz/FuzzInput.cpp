/*
 * Each take copies from the front and then moves the pointer and the remaining size together, so
 * the pair describes exactly the unread bytes.
 */
#include "FuzzInput.h"

#include <algorithm>

namespace Torvex { namespace Fuzz {

std::uint8_t FuzzInput::TakeByte()
{
    if (size_ == 0)
    {
        return 0;
    }
    const std::uint8_t value = *data_;
    ++data_;
    --size_;
    return value;
}

std::string FuzzInput::TakeShortString()
{
    // std::min takes size_ by reference and so compares with what is left after the length byte: a
    // 5 followed by two bytes yields those two.
    const std::size_t length = std::min<std::size_t>(TakeByte(), size_);
    std::string field(reinterpret_cast<const char*>(data_), length);
    data_ += length;
    size_ -= length;
    return field;
}

std::string FuzzInput::TakeRest()
{
    std::string rest(reinterpret_cast<const char*>(data_), size_);
    data_ += size_;
    size_ = 0;
    return rest;
}

}} // namespace Torvex::Fuzz
