/*
 * Turns what a child process leaves behind, its log files and stack traces, into data that a test
 * can compare. Log lines are gathered into entries, an entry's text is matched against a pattern,
 * the rest after the match is parsed into frames, and addr2line turns the frames' offsets into
 * function names. The caller hands the result of one step to the next; nothing is remembered
 * between calls.
 */
#include "Application/ChildRun.h"

#include "Support/FileContents.h"
#include "Support/RunChild.h"

#include <boost/filesystem/directory.hpp>
#include <boost/filesystem/operations.hpp>

#include <algorithm>
#include <cctype>
#include <sstream>

namespace Torvex { namespace Testing {

namespace {

bool IsHex(char c, bool upper)
{
    return std::isdigit(static_cast<unsigned char>(c)) != 0 || (upper ? (c >= 'A' && c <= 'F') : (c >= 'a' && c <= 'f'));
}

// Splits "[L 2021-03-04T05:06:07.123456Z +01:00  4321 1a2c] text" into its level and text.
bool SplitPrefix(const std::string& line, char& level, std::string& text)
{
    static const std::string shape = "[L dddd-dd-ddTdd:dd:dd.ddddddZ sdd:dd ";
    if (line.size() < shape.size())
    {
        return false;
    }
    for (std::size_t i = 0; i < shape.size(); ++i)
    {
        const char c = line[i];
        const bool fits = shape[i] == 'L'   ? std::string("FEID").find(c) != std::string::npos
                          : shape[i] == 'd' ? std::isdigit(static_cast<unsigned char>(c)) != 0
                          : shape[i] == 's' ? (c == '+' || c == '-')
                                            : c == shape[i];
        if (!fits)
        {
            return false;
        }
    }
    std::size_t at = shape.size();
    const auto skipBlanks = [&line, &at] {
        while (at < line.size() && line[at] == ' ')
        {
            ++at;
        }
    };
    // The process number may be padded on the left, so several blanks can stand before it.
    skipBlanks();
    const std::size_t processStart = at;
    while (at < line.size() && std::isdigit(static_cast<unsigned char>(line[at])) != 0)
    {
        ++at;
    }
    if (at == processStart || at >= line.size() || line[at] != ' ')
    {
        return false;
    }
    ++at;
    skipBlanks();
    static const std::string noThread = "{Not-any-thread}";
    // Here at is no greater than line.size(), and compare clips the length to what is left, so a
    // line that ends early is a mismatch and not an exception.
    if (line.compare(at, noThread.size(), noThread) == 0)
    {
        at += noThread.size();
    }
    else
    {
        const std::size_t threadStart = at;
        while (at < line.size() && IsHex(line[at], false))
        {
            ++at;
        }
        if (at == threadStart)
        {
            return false;
        }
    }
    if (line.compare(at, 2, "] ") != 0)
    {
        return false;
    }
    // Both outputs are set after the whole prefix has matched, so a refused line leaves them
    // unchanged.
    level = line[1];
    text = line.substr(at + 2);
    return true;
}

// Matches pattern from index from against text at index at by recursion: a plain character takes
// one step, a token tries its possible lengths and lets the rest of the pattern decide. Text may
// follow the match, and end tells where it begins. Percent signs in pattern must come in pairs,
// since each one opens or closes a token.
bool MatchFrom(const std::string& text, std::size_t at, const std::string& pattern, std::size_t from,
               std::size_t& end)
{
    if (from == pattern.size())
    {
        end = at;
        return true;
    }
    if (pattern[from] == '%')
    {
        const std::size_t close = pattern.find('%', from + 1);
        const std::string token = pattern.substr(from + 1, close - from - 1);
        const std::size_t next = close + 1;
        if (token == "hex16")
        {
            for (std::size_t i = 0; i < 16; ++i)
            {
                if (at + i >= text.size() || !IsHex(text[at + i], true))
                {
                    return false;
                }
            }
            return MatchFrom(text, at + 16, pattern, next, end);
        }
        // "line": any characters but a line feed; "digits": one or more decimal digits.
        const bool digits = token == "digits";
        std::size_t last = at;
        while (last < text.size() && text[last] != '\n'
               && (!digits || std::isdigit(static_cast<unsigned char>(text[last])) != 0))
        {
            ++last;
        }
        // Tries the longest run first and gives back one character at a time until the rest of the
        // pattern fits. The condition lowers stop after comparing it, so stop runs from last down
        // to at, or to at + 1 for digits, which need at least one. With "%digits%)" on "12)", last
        // is 2 and the first try, stop 2, finds the bracket.
        for (std::size_t stop = last + 1; stop-- > at + (digits ? 1 : 0);)
        {
            if (MatchFrom(text, stop, pattern, next, end))
            {
                return true;
            }
        }
        return false;
    }
    return at < text.size() && text[at] == pattern[from] && MatchFrom(text, at + 1, pattern, from + 1, end);
}

} // namespace

std::vector<LogEntry> ReadLogEntries(const boost::filesystem::path& folder)
{
    std::vector<boost::filesystem::path> files;
    // A folder that does not exist gives no entries, where directory_iterator would throw.
    if (boost::filesystem::is_directory(folder))
    {
        for (const auto& entry : boost::filesystem::directory_iterator(folder))
        {
            files.push_back(entry.path());
        }
    }
    // directory_iterator promises no order, so the files are sorted to make the order of entries
    // repeatable.
    std::sort(files.begin(), files.end());

    std::vector<LogEntry> entries;
    for (const auto& file : files)
    {
        std::istringstream lines(Test::ReadFile(file));
        std::string line;
        while (std::getline(lines, line))
        {
            LogEntry entry;
            if (SplitPrefix(line, entry.level, entry.text))
            {
                entries.push_back(entry);
            }
            else if (entries.empty())
            {
                entries.push_back({'?', line});
            }
            else
            {
                // A line without a prefix continues the entry before it, even when that entry came
                // from the previous file.
                entries.back().text += '\n' + line;
            }
        }
    }
    return entries;
}

bool MatchStart(const std::string& text, const std::string& pattern, std::string& rest)
{
    std::size_t end = 0;
    if (!MatchFrom(text, 0, pattern, 0, end))
    {
        return false;
    }
    rest = text.substr(end);
    return true;
}

// Frames are appended as they are read, so those before a bad line stay in frames when the result
// is false.
bool ParseFrames(const std::string& trace, std::vector<TraceFrame>& frames)
{
    static const std::string unknown = "<unknown>:";
    std::istringstream lines(trace);
    std::string line;
    while (std::getline(lines, line))
    {
        TraceFrame frame;
        std::string digits;
        if (line.compare(0, unknown.size(), unknown) == 0)
        {
            digits = line.substr(unknown.size());
            if (digits.size() != 16)
            {
                return false;
            }
        }
        else
        {
            const std::size_t separator = line.find(": ");
            // The separator must be the line's first colon and have a name before it: "child:
            // 1A2B" is a frame, "a:b: 1A2B" is not.
            if (separator == 0 || separator == std::string::npos || line.find(':') != separator)
            {
                return false;
            }
            frame.module = line.substr(0, separator);
            digits = line.substr(separator + 2);
        }
        // stoull would throw on an empty string and accept a sign or lower-case digits, so the
        // text is checked first.
        if (digits.empty() || !std::all_of(digits.begin(), digits.end(), [](char c) { return IsHex(c, true); }))
        {
            return false;
        }
        frame.offset = std::stoull(digits, nullptr, 16);
        frames.push_back(frame);
    }
    return true;
}

std::vector<std::string> FunctionsAt(const std::string& module, const std::vector<TraceFrame>& frames,
                                     const std::string& moduleName)
{
    // With the functions inlined at each address too.
    std::vector<std::string> arguments = {"-f", "-i", "-C", "-e", module};
    for (const TraceFrame& frame : frames)
    {
        // Offset 0 is left out because the byte before it would wrap round to the largest number.
        if (frame.module == moduleName && frame.offset > 0)
        {
            for (const unsigned long long offset : {frame.offset, frame.offset - 1})
            {
                std::ostringstream text;
                text << std::hex << "0x" << offset;
                arguments.push_back(text.str());
            }
        }
    }
    const Test::ChildResult result = Test::RunChild("/usr/bin/addr2line", arguments);
    // Two lines a function: its name, then the source position.
    std::vector<std::string> functions;
    std::istringstream lines(result.output);
    std::string function;
    std::string position;
    while (std::getline(lines, function) && std::getline(lines, position))
    {
        functions.push_back(function);
    }
    return functions;
}

}} // namespace Torvex::Testing
