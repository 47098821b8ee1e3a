#pragma once

#include "Core/FileDescriptorPosix.h"

#include <array>

namespace Torvex { namespace Test {

// Both ends of a pipe, closed on exec and when it goes away.
class Pipe
{
public:
    // Throws std::runtime_error when the system has no pipe to give.
    Pipe();

    // -1 once closed.
    int ReadEnd() const { return readEnd_.Get(); }
    int WriteEnd() const { return writeEnd_.Get(); }

    void CloseReadEnd() { readEnd_.Close(); }
    void CloseWriteEnd() { writeEnd_.Close(); }

private:
    explicit Pipe(const std::array<int, 2>& ends) : readEnd_(ends[0]), writeEnd_(ends[1]) {}

    Core::FileDescriptorPosix readEnd_;
    Core::FileDescriptorPosix writeEnd_;
};

}} // namespace Torvex::Test
