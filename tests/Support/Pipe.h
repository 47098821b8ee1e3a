#pragma once

namespace Torvex { namespace Test {

// Both ends of a pipe, closed on exec and when it goes away.
class Pipe
{
public:
    // Throws std::runtime_error when the system has no pipe to give.
    Pipe();
    ~Pipe();
    Pipe(const Pipe&) = delete;
    Pipe& operator=(const Pipe&) = delete;

    // -1 once closed.
    int ReadEnd() const { return ends_[0]; }
    int WriteEnd() const { return ends_[1]; }

    void CloseReadEnd();
    void CloseWriteEnd();

private:
    int ends_[2] = {-1, -1};
};

}} // namespace Torvex::Test
