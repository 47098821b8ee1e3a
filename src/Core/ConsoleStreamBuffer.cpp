/*
 * Collects text in one string and passes it on through Emit, which picks the console call by
 * target. No put area is ever set, so single characters arrive through overflow and runs through
 * xsputn. Text without a line feed waits for a later one, a flush or the destructor.
 */
#include "Core/ConsoleStreamBuffer.h"

#include "Core/ConsoleOutput.h"

namespace Torvex { namespace Core {

ConsoleStreamBuffer::ConsoleStreamBuffer(Target target) : target_(target) {}

ConsoleStreamBuffer::~ConsoleStreamBuffer()
{
    Emit();
}

ConsoleStreamBuffer::int_type ConsoleStreamBuffer::overflow(int_type character)
{
    // An end-of-file argument adds nothing, and not_eof below turns it into a success value.
    if (!traits_type::eq_int_type(character, traits_type::eof()))
    {
        pending_ += traits_type::to_char_type(character);
        if (character == '\n')
        {
            Emit();
        }
    }
    return traits_type::not_eof(character);
}

std::streamsize ConsoleStreamBuffer::xsputn(const char* text, std::streamsize count)
{
    pending_.append(text, static_cast<std::size_t>(count));
    // Whole lines go out at once: a UTF-8 character is never split between two console writes.
    if (pending_.find('\n') != std::string::npos)
    {
        Emit();
    }
    return count;
}

int ConsoleStreamBuffer::sync()
{
    Emit();
    // Only standard output can report a failed flush; for the error target the result is 0.
    return target_ == Output && !ConsoleOutput::Flush() ? -1 : 0;
}

void ConsoleStreamBuffer::Emit()
{
    if (pending_.empty())
    {
        return;
    }
    if (target_ == Output)
    {
        ConsoleOutput::Write(pending_);
    }
    else
    {
        ConsoleOutput::WriteError(pending_);
    }
    pending_.clear();
}

}} // namespace Torvex::Core
