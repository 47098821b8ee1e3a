#include "Logging/RedactPasswords.h"

#include <cstddef>

namespace Torvex { namespace Logging {

const char* const PasswordPatternText = "((?:password|pwd)[^\\w+/]+)(?:[\\w+/-]+={0,2})";
const char* const PasswordReplacementText = "$1XXX";

namespace {

// Character classes of the pattern. \w is ASCII only, as in the regex engine's classic locale.
template <class CharT>
bool IsWordCharacter(CharT c)
{
    return (c >= CharT('a') && c <= CharT('z')) || (c >= CharT('A') && c <= CharT('Z')) ||
           (c >= CharT('0') && c <= CharT('9')) || c == CharT('_');
}

template <class CharT>
bool IsSeparatorCharacter(CharT c)
{
    return !IsWordCharacter(c) && c != CharT('+') && c != CharT('/');
}

template <class CharT>
bool IsValueCharacter(CharT c)
{
    return IsWordCharacter(c) || c == CharT('+') || c == CharT('/') || c == CharT('-');
}

template <class CharT>
CharT ToLowerAscii(CharT c)
{
    return (c >= CharT('A') && c <= CharT('Z')) ? static_cast<CharT>(c - CharT('A') + CharT('a')) : c;
}

// Length of "password" or "pwd" at position, in any letter case; 0 when neither starts there.
template <class CharT>
std::size_t MatchName(const CharT* text, std::size_t position, std::size_t size)
{
    static const char password[] = "password";
    static const char pwd[] = "pwd";
    auto matches = [&](const char* name, std::size_t length) {
        if (size - position < length)
            return false;
        for (std::size_t i = 0; i < length; ++i)
        {
            if (ToLowerAscii(text[position + i]) != static_cast<CharT>(name[i]))
                return false;
        }
        return true;
    };
    if (matches(password, sizeof(password) - 1))
        return sizeof(password) - 1;
    if (matches(pwd, sizeof(pwd) - 1))
        return sizeof(pwd) - 1;
    return 0;
}

// Where the value of a match starting at position begins, and where the whole match ends.
// Mirrors the backtracking of the pattern: the separator run is greedy; when it reaches the end
// of the text, it gives characters back until the value can start on a '-' (the only character
// both classes share).
template <class CharT>
bool MatchAt(const CharT* text, std::size_t position, std::size_t size, std::size_t& valueStart,
             std::size_t& matchEnd)
{
    const std::size_t nameLength = MatchName(text, position, size);
    if (nameLength == 0)
        return false;
    const std::size_t separatorStart = position + nameLength;
    std::size_t separatorEnd = separatorStart;
    while (separatorEnd < size && IsSeparatorCharacter(text[separatorEnd]))
        ++separatorEnd;
    if (separatorEnd == separatorStart)
        return false;

    if (separatorEnd < size)
    {
        valueStart = separatorEnd;
    }
    else
    {
        std::size_t candidate = separatorEnd - 1;
        while (candidate > separatorStart && text[candidate] != CharT('-'))
            --candidate;
        if (candidate == separatorStart)
            return false;
        valueStart = candidate;
    }

    std::size_t end = valueStart;
    while (end < size && IsValueCharacter(text[end]))
        ++end;
    for (int equals = 0; equals < 2 && end < size && text[end] == CharT('='); ++equals)
        ++end;
    matchEnd = end;
    return true;
}

template <class String>
void AppendRedacted(String& output, const String& message)
{
    using CharT = typename String::value_type;
    static const CharT mask[] = {CharT('X'), CharT('X'), CharT('X')};
    const CharT* text = message.data();
    const std::size_t size = message.size();
    std::size_t copied = 0;
    std::size_t position = 0;
    // A match needs at least the name, one separator and one value character.
    while (position + 5 <= size)
    {
        const CharT c = text[position];
        if (c != CharT('p') && c != CharT('P'))
        {
            ++position;
            continue;
        }
        std::size_t valueStart = 0;
        std::size_t matchEnd = 0;
        if (!MatchAt(text, position, size, valueStart, matchEnd))
        {
            ++position;
            continue;
        }
        output.append(text + copied, valueStart - copied);
        output.append(mask, 3);
        copied = matchEnd;
        position = matchEnd;
    }
    output.append(text + copied, size - copied);
}

} // namespace

std::string RedactPasswords(const std::string& message)
{
    std::string result;
    result.reserve(message.size());
    AppendRedacted(result, message);
    return result;
}

std::wstring RedactPasswords(const std::wstring& message)
{
    std::wstring result;
    result.reserve(message.size());
    AppendRedacted(result, message);
    return result;
}

void AppendRedactedPasswords(std::string& output, const std::string& message)
{
    AppendRedacted(output, message);
}

void AppendRedactedPasswords(std::wstring& output, const std::wstring& message)
{
    AppendRedacted(output, message);
}

}} // namespace Torvex::Logging
