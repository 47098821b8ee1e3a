#pragma once

#include <string>

namespace Torvex { namespace Core {

// Text that comes from outside the program (a file name, a registry value, a reason that quotes
// one), made safe for the place where it is shown. Such text may hold anything: a line feed and a
// forged result line, a terminal's escape sequence, C1 controls (which terminals obey like ESC
// sequences), bytes that are not UTF-8. Each sink has its own function; none of them lets a
// control character through, and the exact bytes can always be told from the result.
class OutsideText
{
public:
    OutsideText() = delete;

    // For standard output and standard error: UTF-8 text unchanged except for
    //   C0 controls (line feed, ESC, BEL, ...) and DEL -> "\xNN" (two upper-case hex digits),
    //   bytes that are not part of valid UTF-8 -> "\xNN", one escape per byte,
    //   C1 controls U+0080..U+009F, the line and paragraph separators U+2028/U+2029, the
    //   bidirectional embeddings, overrides and isolates (U+202A..U+202E, U+2066..U+2069), and
    //   the characters that show as nothing, so that "site<U+200B>.pfx" would read as "site.pfx":
    //   the format characters (Unicode category Cf: U+200B..U+200F, U+061C, U+FEFF, U+00AD, the
    //   tags U+E0000..U+E007F, ...) and the other default-ignorable ones (variation selectors,
    //   fillers) -> "\uNNNN", or its UTF-16 surrogate pair "\uD8NN\uDCNN" beyond U+FFFF,
    //   a backslash followed by what reads as an escape's body ("x" and two hex digits, "u" and
    //   four) -> "\x5C"; every other backslash stays, so Windows paths (C:\Users, \\server)
    //   read as they are.
    // So the result is always one line of valid UTF-8 in which "\xNN" always stands for the byte
    // NN, "\uNNNN" for the character and any other backslash for itself: the exact bytes can be
    // recovered.
    static std::string ForConsole(const std::string& text);

    // For a log entry: the same form as on the console, so that a name reads the same in both
    // places and can never end the entry or start a forged one.
    static std::string ForLog(const std::string& text);

    // For a finished JSON document (such as a serialiser's output, whose own escapes already
    // cover the C0 controls): every character of the kinds above that the serialiser left as it
    // is (DEL, C1 controls, separators, bidirectional controls, invisible characters) becomes its
    // "\uNNNN" escape (a surrogate pair beyond U+FFFF), and
    // bytes that are not UTF-8 become "\ufffd". The document means the same; a terminal that
    // shows it obeys nothing in it.
    static std::string ForJson(const std::string& document);

    // Whether `text` is valid UTF-8 (shortest forms, no surrogates, nothing above U+10FFFF).
    static bool IsUtf8(const std::string& text);
};

}} // namespace Torvex::Core
