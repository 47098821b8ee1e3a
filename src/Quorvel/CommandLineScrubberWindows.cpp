/*
 * Overwrites a secret argument in the two places a Windows process holds it: the run-time's
 * argument array and the command line string. Scrub widens the argument once, clears the equal
 * array entries, then has BlankInCommandLine replace its whole-word occurrences.
 */
#include "Quorvel/CommandLineScrubber.h"

#include "Core/StringConversion.h"

#include <cstdlib>
#include <cwchar>

#include <windows.h>

namespace Torvex { namespace Quorvel {

namespace {

bool IsDelimiter(wchar_t character)
{
    return character == L'\0' || character == L' ' || character == L'\t' || character == L'"';
}

// Blanks every whole-word occurrence of `argument` in the process's command line, the text other
// processes read from this process's parameters.
void BlankInCommandLine(const std::wstring& argument)
{
    wchar_t* const line = ::GetCommandLineW();
    if (line == nullptr)
    {
        return;
    }
    const std::size_t length = std::wcslen(line);
    for (std::size_t start = 0; start + argument.size() <= length;)
    {
        const wchar_t* found = std::wcsstr(line + start, argument.c_str());
        if (found == nullptr)
        {
            return;
        }
        const std::size_t position = static_cast<std::size_t>(found - line);
        // For "ab" in "q /v ab abc", the match at 5 is blanked, while the one at 8 is followed by
        // "c" and stays. The index after the match is at most the terminator, which counts as a
        // delimiter.
        const bool wholeWord = (position == 0 || IsDelimiter(line[position - 1])) &&
                               IsDelimiter(line[position + argument.size()]);
        if (wholeWord && position > 0)
        {
            // Spaces, not zeros: a zero would end the string and hide later occurrences from
            // wcsstr.
            std::wmemset(line + position, L' ', argument.size());
        }
        start = position + argument.size();
    }
}

} // namespace

int CommandLineScrubber::Scrub(const std::string& argument)
{
    int scrubbed = 0;
    if (argument.empty())
    {
        return scrubbed;
    }
    const std::wstring wide = Core::NarrowToWide(argument);
    // The run-time's copy of the arguments (what wmain received).
    for (int i = 1; __wargv != nullptr && i < __argc; ++i)
    {
        wchar_t* text = __wargv[i];
        if (text != nullptr && wide == text)
        {
            std::wmemset(text, L'\0', wide.size());
            ++scrubbed;
        }
    }
    BlankInCommandLine(wide);
    return scrubbed;
}

}} // namespace Torvex::Quorvel
