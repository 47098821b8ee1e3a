/*
 * Parses a hive's store file into a RegistryHive and keeps a list that ties each section and value
 * to its physical lines. Read() decodes the text, checks the header and passes each remaining
 * line, by its first character, to ReadSection or ReadValue. A section sets the current key, under
 * which the values after it are stored. ReadValue leaves the right-hand side to ReadData, and byte
 * lists go on to ReadHexList; the line index travels by reference so that the caller resumes after
 * continuation lines. The first fault ends the read.
 */
#include "Registry/RegistryFileReader.h"

#include "Registry/Hive.h"
#include "Core/StringConversion.h"

#include <boost/make_shared.hpp>

#include <utility>

namespace Torvex { namespace Registry {

namespace {

// Used just for the error message: it tells a section of another hive from a name that is no hive
// at all. Both are rejected.
const Hive AllHives[] = {Hive::ClassesRoot,     Hive::CurrentUser,        Hive::LocalMachine,
                         Hive::Users,           Hive::PerformanceData,    Hive::PerformanceText,
                         Hive::PerformanceNlsText, Hive::CurrentConfig,   Hive::DynData};

bool IsBlank(wchar_t c)
{
    return c == L' ' || c == L'\t';
}

std::wstring TrimRight(const std::wstring& text)
{
    std::size_t end = text.size();
    while (end > 0 && IsBlank(text[end - 1]))
    {
        --end;
    }
    return text.substr(0, end);
}

std::wstring Trim(const std::wstring& text)
{
    std::size_t begin = 0;
    while (begin < text.size() && IsBlank(text[begin]))
    {
        ++begin;
    }
    return TrimRight(text.substr(begin));
}

// The digit's value, or -1 for any other character.
int HexDigit(wchar_t c)
{
    if (c >= L'0' && c <= L'9')
    {
        return c - L'0';
    }
    if (c >= L'a' && c <= L'f')
    {
        return c - L'a' + 10;
    }
    if (c >= L'A' && c <= L'F')
    {
        return c - L'A' + 10;
    }
    return -1;
}

// 1 to 8 hex digits as a 32-bit number.
bool ParseHexNumber(const std::wstring& text, std::uint32_t& number)
{
    // More than 8 digits would shift the leading ones out of the 32 bits unnoticed.
    if (text.empty() || text.size() > 8)
    {
        return false;
    }
    number = 0;
    for (const wchar_t c : text)
    {
        const int digit = HexDigit(c);
        if (digit < 0)
        {
            return false;
        }
        number = (number << 4) | static_cast<std::uint32_t>(digit);
    }
    return true;
}

bool StartsWithNoCase(const std::wstring& text, std::size_t position, const std::wstring& prefix)
{
    // `position` must not be greater than the text's size, or the unsigned subtraction wraps
    // around. A position at the very end is fine and matches no non-empty prefix.
    if (text.size() - position < prefix.size())
    {
        return false;
    }
    return RegistryHive::FoldCase(text.substr(position, prefix.size())) == RegistryHive::FoldCase(prefix);
}

// A quoted text starting at `position` (the opening quote) with the escapes \\ and \".
// On success `position` is just past the closing quote.
bool ParseQuoted(const std::wstring& line, std::size_t& position, std::wstring& text, std::string& error)
{
    // For the line "a\\b" with its quotes, the text becomes a\b and `position` moves from 0 to 6.
    // On failure `position` keeps its old value.
    text.clear();
    std::size_t i = position + 1;
    while (i < line.size())
    {
        const wchar_t c = line[i];
        if (c == L'"')
        {
            position = i + 1;
            return true;
        }
        if (c == L'\\')
        {
            // A backslash as the last character escapes nothing, so the text is reported as
            // unterminated.
            if (i + 1 >= line.size())
            {
                break;
            }
            const wchar_t next = line[i + 1];
            if (next != L'\\' && next != L'"')
            {
                error = "unknown escape \"\\" + Core::WideToUtf8(std::wstring(1, next)) +
                        "\" in a quoted text; only \\\\ and \\\" are allowed";
                return false;
            }
            text += next;
            i += 2;
            continue;
        }
        text += c;
        ++i;
    }
    error = "unterminated string: the closing quote is missing";
    return false;
}

} // namespace

const wchar_t* const RegistryFileReader::HeaderVersion5 = L"Windows Registry Editor Version 5.00";
const wchar_t* const RegistryFileReader::HeaderVersion4 = L"REGEDIT4";

RegistryFileReader::RegistryFileReader(std::wstring hiveName) : hiveName_(std::move(hiveName)) {}

// Takes the 1-based line number, so callers holding an index add 1; 0 means the whole file. The
// result is false so that a caller can return the call directly.
bool RegistryFileReader::Fail(std::size_t lineNumber, const std::string& reason)
{
    errorLine_ = lineNumber;
    errorReason_ = reason;
    return false;
}

bool RegistryFileReader::Read(Core::ConstBufferDescriptor bytes)
{
    // A new hive for each read, so one handed out by GetHive() earlier is not changed by this
    // read. After a failure the hive and entries hold what came before the fault, so use them only
    // when Read() returned true.
    hive_ = boost::make_shared<RegistryHive>();
    entries_.clear();
    currentKey_.clear();
    inSection_ = false;
    version4_ = false;
    errorLine_ = 0;
    errorReason_.clear();

    if (!text_.Decode(bytes))
    {
        return Fail(0, text_.Error());
    }
    const std::vector<RegistryFileText::Line>& lines = text_.GetLines();
    const std::wstring header = lines.empty() ? std::wstring() : TrimRight(lines[0].text);
    if (header == HeaderVersion5)
    {
        version4_ = false;
    }
    else if (header == HeaderVersion4)
    {
        version4_ = true;
    }
    else
    {
        return Fail(1, "the first line must be \"Windows Registry Editor Version 5.00\" or \"REGEDIT4\"");
    }

    for (std::size_t index = 1; index < lines.size(); ++index)
    {
        const std::wstring line = Trim(lines[index].text);
        if (line.empty() || line[0] == L';')
        {
            continue;
        }
        if (line[0] == L'[')
        {
            if (!ReadSection(index, line))
            {
                return false;
            }
        }
        else if (line[0] == L'"' || line[0] == L'@')
        {
            // For a continued value this call moves `index` to the value's last physical line, and
            // the loop's increment then steps to the line after it.
            if (!ReadValue(index, line))
            {
                return false;
            }
        }
        else
        {
            return Fail(index + 1, "unrecognised line: expected a section \"[...]\", a value, a comment or a blank line");
        }
    }
    return true;
}

// Expects a line already trimmed, so that "]" is its last character. The name is checked in full
// before the hive, the entries or the current key change.
bool RegistryFileReader::ReadSection(std::size_t lineIndex, const std::wstring& line)
{
    if (line.size() < 2 || line.back() != L']')
    {
        return Fail(lineIndex + 1, "a section line must end with \"]\"");
    }
    const std::wstring name = line.substr(1, line.size() - 2);
    if (!name.empty() && name[0] == L'-')
    {
        return Fail(lineIndex + 1, "key deletions (\"[-...]\") are not allowed in a store file");
    }

    std::vector<std::wstring> components;
    std::size_t start = 0;
    while (true)
    {
        const std::size_t separator = name.find(L'\\', start);
        // The name HIVE\A\B gives HIVE, A and B. There is at least one component, even for "[]",
        // so front() below is valid.
        components.push_back(name.substr(start, separator == std::wstring::npos ? std::wstring::npos : separator - start));
        if (separator == std::wstring::npos)
        {
            break;
        }
        start = separator + 1;
    }

    const std::wstring hive = RegistryHive::FoldCase(components.front());
    if (hive != RegistryHive::FoldCase(hiveName_))
    {
        for (const Hive other : AllHives)
        {
            if (hive == RegistryHive::FoldCase(GetHiveName(other)))
            {
                return Fail(lineIndex + 1, "the key belongs to " + Core::WideToUtf8(GetHiveName(other)) +
                                               ", not to this file's hive " + Core::WideToUtf8(hiveName_));
            }
        }
        return Fail(lineIndex + 1, "a key name must start with the hive's name " + Core::WideToUtf8(hiveName_));
    }
    // What remains is the path below the hive root. It is empty for a section that names the hive
    // alone, and then values go to the root key.
    components.erase(components.begin());
    for (const std::wstring& component : components)
    {
        if (component.empty())
        {
            return Fail(lineIndex + 1, "a key name must not contain an empty part (\"\\\\\" or a trailing \"\\\")");
        }
    }

    // Done for the section itself and not at its first value, so that a key without values is
    // added too.
    hive_->AddKey(components);
    entries_.push_back(RegistryFileEntry{RegistryFileEntry::Kind::Section, lineIndex, 1, components, std::wstring()});
    // Must follow the two uses above, because the move empties `components`.
    currentKey_ = std::move(components);
    inSection_ = true;
    return true;
}

bool RegistryFileReader::ReadValue(std::size_t& lineIndex, const std::wstring& line)
{
    // Kept because ReadData may advance `lineIndex`. A value that starts at index 5 and ends at
    // index 7 takes 7 - 5 + 1 = 3 lines.
    const std::size_t firstLine = lineIndex;
    if (!inSection_)
    {
        return Fail(lineIndex + 1, "a value must follow a section line naming its key");
    }

    std::wstring name;
    std::size_t position = 0;
    // With "@" the name stays empty, which denotes the default value; a quoted empty name gives
    // the same result.
    if (line[0] == L'@')
    {
        position = 1;
    }
    else
    {
        std::string error;
        if (!ParseQuoted(line, position, name, error))
        {
            return Fail(lineIndex + 1, error + " (value name)");
        }
    }
    while (position < line.size() && IsBlank(line[position]))
    {
        ++position;
    }
    if (position >= line.size() || line[position] != L'=')
    {
        return Fail(lineIndex + 1, "expected \"=\" after the value name");
    }
    ++position;
    while (position < line.size() && IsBlank(line[position]))
    {
        ++position;
    }

    // Filled first and stored only after ReadData succeeds, so a faulty value does not reach the
    // hive.
    RegistryHive::Value value{0, {}};
    if (!ReadData(lineIndex, line, position, value))
    {
        return false;
    }
    hive_->SetValue(currentKey_, name, std::move(value));
    entries_.push_back(RegistryFileEntry{RegistryFileEntry::Kind::Value, firstLine, lineIndex - firstLine + 1,
                                         currentKey_, name});
    return true;
}

// Chooses the form by how the text at `position` begins. `position` may equal the line's size when
// nothing follows "="; no form matches then, and the last error applies. Only the two hex forms
// can move `lineIndex`.
bool RegistryFileReader::ReadData(std::size_t& lineIndex, const std::wstring& line, std::size_t position,
                                  RegistryHive::Value& value)
{
    if (position < line.size() && line[position] == L'"')
    {
        std::wstring text;
        std::string error;
        if (!ParseQuoted(line, position, text, error))
        {
            return Fail(lineIndex + 1, error);
        }
        if (!Trim(line.substr(position)).empty())
        {
            return Fail(lineIndex + 1, "unexpected text after the closing quote");
        }
        value.type = 1;
        // The data includes a two-byte terminator: the text A is stored as 41 00 00 00, and an
        // empty text as 00 00.
        RegistryFileText::AppendUtf16Le(text, value.data);
        value.data.push_back(0);
        value.data.push_back(0);
        return true;
    }
    if (line.substr(position) == L"-")
    {
        return Fail(lineIndex + 1, "value deletions (\"=-\") are not allowed in a store file");
    }
    if (StartsWithNoCase(line, position, L"dword:"))
    {
        std::uint32_t number = 0;
        if (!ParseHexNumber(Trim(line.substr(position + 6)), number))
        {
            return Fail(lineIndex + 1, "dword: needs 1 to 8 hex digits");
        }
        value.type = 4;
        // Lowest byte first: dword:0000012c (300) is stored as 2c 01 00 00.
        for (int shift = 0; shift < 32; shift += 8)
        {
            value.data.push_back(static_cast<std::uint8_t>((number >> shift) & 0xFF));
        }
        return true;
    }
    if (StartsWithNoCase(line, position, L"hex:"))
    {
        value.type = 3;
        return ReadHexList(lineIndex, line, position + 4, value.data);
    }
    if (StartsWithNoCase(line, position, L"hex("))
    {
        // The search cannot stop before the opening bracket, since "hex(" has matched, so the
        // length close - position - 4 does not go below zero. For hex(7): it is 1, and the list
        // starts two characters after `close`. An empty hex() fails in ParseHexNumber.
        const std::size_t close = line.find(L')', position);
        std::uint32_t type = 0;
        if (close == std::wstring::npos || close + 1 >= line.size() || line[close + 1] != L':' ||
            !ParseHexNumber(line.substr(position + 4, close - position - 4), type))
        {
            return Fail(lineIndex + 1, "hex(N): needs a type of 1 to 8 hex digits, then \"):\"");
        }
        value.type = type;
        if (!ReadHexList(lineIndex, line, close + 2, value.data))
        {
            return false;
        }
        // The older format keeps string types as narrow bytes; the registry holds UTF-16.
        if (version4_ && (type == 1 || type == 2 || type == 7))
        {
            // The bytes are read as UTF-8, so 41 becomes 41 00. Unlike the quoted form, no
            // terminator is added here; the list must hold its own.
            const std::wstring text =
                Core::Utf8ToWide(std::string(value.data.begin(), value.data.end()));
            value.data.clear();
            RegistryFileText::AppendUtf16Le(text, value.data);
        }
        return true;
    }
    return Fail(lineIndex + 1, "unknown value form: expected a quoted string, dword:, hex: or hex(N):");
}

// Works in two passes: it joins the continued lines into one list, then splits that at the commas.
// On success `lineIndex` is the last line used.
bool RegistryFileReader::ReadHexList(std::size_t& lineIndex, const std::wstring& line, std::size_t position,
                                     std::vector<std::uint8_t>& bytes)
{
    const std::vector<RegistryFileText::Line>& lines = text_.GetLines();
    // The list with the physical line of each character, for messages.
    std::wstring list;
    std::vector<std::size_t> listLines;
    std::wstring part = Trim(line.substr(position));
    while (true)
    {
        // A trailing backslash means that the next physical line belongs to the list. The lines
        // "01,02,\" and "  03" join to 01,02,03. A blank line has no backslash and so ends the
        // list.
        const bool continued = !part.empty() && part.back() == L'\\';
        if (continued)
        {
            part.pop_back();
        }
        list += part;
        // Keeps `listLines` as long as `list`, one line index per character.
        listLines.insert(listLines.end(), part.size(), lineIndex);
        if (!continued)
        {
            break;
        }
        if (lineIndex + 1 >= lines.size())
        {
            return Fail(lineIndex + 1, "the file ends inside a value continued with \"\\\"");
        }
        ++lineIndex;
        part = Trim(lines[lineIndex].text);
    }

    // A list without bytes is valid and gives a value with empty data.
    if (Trim(list).empty())
    {
        return true;
    }
    std::size_t start = 0;
    while (true)
    {
        const std::size_t comma = list.find(L',', start);
        const std::size_t end = comma == std::wstring::npos ? list.size() : comma;
        // After a trailing comma `start` equals the list's size and has no line of its own, so the
        // last line read is reported instead.
        const std::size_t reportLine = (start < listLines.size() ? listLines[start] : lineIndex) + 1;
        const std::wstring item = Trim(list.substr(start, end - start));
        if (item.empty())
        {
            return Fail(reportLine, "a hex list has an empty byte (a doubled or trailing comma)");
        }
        // Reading item[0] needs the empty check above. An item of the wrong length gets -1 for
        // `low`, but the length test comes first and gives the clearer message.
        const int high = HexDigit(item[0]);
        const int low = item.size() == 2 ? HexDigit(item[1]) : -1;
        if (item.size() != 2)
        {
            return Fail(reportLine, "a byte in a hex list needs exactly two hex digits, found " +
                                        std::to_string(item.size()) + " characters");
        }
        if (high < 0 || low < 0)
        {
            return Fail(reportLine, "a byte in a hex list holds a character that is not a hex digit");
        }
        bytes.push_back(static_cast<std::uint8_t>((high << 4) | low));
        if (comma == std::wstring::npos)
        {
            break;
        }
        start = comma + 1;
    }
    return true;
}

}} // namespace Torvex::Registry
