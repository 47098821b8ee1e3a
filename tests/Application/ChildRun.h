#pragma once

#include <boost/filesystem/path.hpp>

#include <string>
#include <vector>

namespace Torvex { namespace Testing {

// One entry of a log file: the level letter and the text after the prefix (several lines when
// the entry has line feeds).
struct LogEntry
{
    char level = '?';
    std::string text;
};

// The entries of every log file in `folder`, files in name order. Lines before the first
// prefixed line are returned as an entry of level '?'.
std::vector<LogEntry> ReadLogEntries(const boost::filesystem::path& folder);

// Whether `text` starts with `pattern`; `rest` receives what follows. In the pattern "%hex16%"
// stands for 16 upper-case hexadecimal digits, "%digits%" for decimal digits and "%line%" for any
// characters up to a line feed; everything else stands for itself.
bool MatchStart(const std::string& text, const std::string& pattern, std::string& rest);

// The frames of a stack trace text: one "module: OFFSET" or "<unknown>:ADDRESS" line each.
struct TraceFrame
{
    std::string module;  // empty for "<unknown>"
    unsigned long long offset = 0;
};
// Parses the frame lines of `trace` from its start; returns false when a line is not a frame.
bool ParseFrames(const std::string& trace, std::vector<TraceFrame>& frames);

// The function names addr2line gives for the offsets in `module` (the offset and the byte before
// it, so that return addresses at a function's end count for the calling function).
std::vector<std::string> FunctionsAt(const std::string& module, const std::vector<TraceFrame>& frames,
                                     const std::string& moduleName);

}} // namespace Torvex::Testing
