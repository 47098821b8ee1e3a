#pragma once

#include <streambuf>
#include <string>

namespace Torvex { namespace Core {

// A stream buffer that hands its text to ConsoleOutput, standard output or standard error, at
// every line end and flush: an std::ostream on it writes to a console window through the wide
// interface as ConsoleOutput does. A flush fails when standard output lost text.
class ConsoleStreamBuffer : public std::streambuf
{
public:
    enum Target
    {
        Output,
        Error
    };

    explicit ConsoleStreamBuffer(Target target);
    ~ConsoleStreamBuffer() override;
    ConsoleStreamBuffer(const ConsoleStreamBuffer&) = delete;
    ConsoleStreamBuffer& operator=(const ConsoleStreamBuffer&) = delete;

protected:
    int_type overflow(int_type character) override;
    std::streamsize xsputn(const char* text, std::streamsize count) override;
    int sync() override;

private:
    void Emit();

    Target target_;
    std::string pending_;
};

}} // namespace Torvex::Core
