/*
 * Rewrites a store file by copying the original bytes line by line, leaving out the replaced
 * values and inserting new lines at one point. SetStringValues uses the reader's entries to find
 * the key's sections and the physical lines to drop, then encodes the additions in the file's
 * encoding. The line offsets come from the reader's text and index into the original bytes, so
 * both must stem from the same content. MakeValueLine writes forms that the reader accepts.
 */
#include "Registry/RegistryFileEditor.h"

#include "Core/StringConversion.h"

#include <set>

namespace Torvex { namespace Registry {

namespace {

std::wstring Escape(const std::wstring& text)
{
    std::wstring escaped;
    for (const wchar_t c : text)
    {
        if (c == L'\\' || c == L'"')
        {
            escaped += L'\\';
        }
        escaped += c;
    }
    return escaped;
}

std::wstring JoinFolded(const std::vector<std::wstring>& path)
{
    std::wstring joined;
    for (const std::wstring& component : path)
    {
        joined = RegistryHive::MakeKeyPath(joined, component);
    }
    return joined;
}

// Control characters such as a line feed would break the one-line quoted form. Surrogate units
// count as well, so where wchar_t has 16 bits a character above U+FFFF also takes the hex form.
bool NeedsHex(const std::wstring& text)
{
    for (const wchar_t c : text)
    {
        const auto code = static_cast<std::uint32_t>(c);
        if (code < 0x20 || code == 0x7F || (code >= 0xD800 && code <= 0xDFFF))
        {
            return true;
        }
    }
    return false;
}

void Append(std::vector<std::uint8_t>& out, const std::vector<std::uint8_t>& bytes)
{
    out.insert(out.end(), bytes.begin(), bytes.end());
}

} // namespace

std::vector<std::uint8_t> RegistryFileEditor::MakeEmptyFile()
{
    const std::string text = Core::WideToUtf8(std::wstring(RegistryFileReader::HeaderVersion5) + L"\n");
    return std::vector<std::uint8_t>(text.begin(), text.end());
}

std::wstring RegistryFileEditor::MakeValueLine(const std::wstring& name, const std::wstring& text, bool version4)
{
    std::wstring line = name.empty() ? std::wstring(L"@") : L"\"" + Escape(name) + L"\"";
    if (!NeedsHex(text))
    {
        return line + L"=\"" + Escape(text) + L"\"";
    }
    std::vector<std::uint8_t> bytes;
    // The bytes must match what the reader expects for the header version. A text of one tab
    // becomes hex(1):09,00 in version 4 and hex(1):09,00,00,00 in version 5, terminator included.
    if (version4)
    {
        const std::string narrow = Core::WideToUtf8(text);
        bytes.assign(narrow.begin(), narrow.end());
        bytes.push_back(0);
    }
    else
    {
        RegistryFileText::AppendUtf16Le(text, bytes);
        bytes.push_back(0);
        bytes.push_back(0);
    }
    static const wchar_t digits[] = L"0123456789abcdef";
    line += L"=hex(1):";
    for (std::size_t i = 0; i < bytes.size(); ++i)
    {
        if (i != 0)
        {
            line += L',';
        }
        line += digits[bytes[i] >> 4];
        line += digits[bytes[i] & 0xF];
    }
    return line;
}

std::vector<std::uint8_t> RegistryFileEditor::SetStringValues(const RegistryFileReader& reader,
                                                              Core::ConstBufferDescriptor original,
                                                              const std::wstring& hiveName,
                                                              const std::vector<std::wstring>& keyPath,
                                                              const StringValues& values)
{
    const RegistryFileText& text = reader.GetText();
    const std::vector<RegistryFileText::Line>& lines = text.GetLines();
    const std::vector<RegistryFileEntry>& entries = reader.GetEntries();
    const std::wstring key = JoinFolded(keyPath);
    std::set<std::wstring> names;
    for (const auto& value : values)
    {
        names.insert(RegistryHive::FoldCase(value.first));
    }

    // Lines of earlier values to drop, and where the key's last section ends.
    std::vector<bool> dropped(lines.size(), false);
    bool inKey = false;
    bool sectionFound = false;
    // One past the last line means the end of the file; this stays so when the key has no section.
    std::size_t insertAt = lines.size();
    for (const RegistryFileEntry& entry : entries)
    {
        if (entry.kind == RegistryFileEntry::Kind::Section)
        {
            inKey = JoinFolded(entry.keyPath) == key;
            if (inKey)
            {
                sectionFound = true;
                // Just below the section line, for a section without values. When a key has
                // several sections, the last one sets the final position.
                insertAt = entry.firstLine + 1;
            }
            continue;
        }
        if (!inKey)
        {
            continue;
        }
        // Moves past each value, continuation lines included, so blank and comment lines after the
        // last value stay below the new lines.
        insertAt = entry.firstLine + entry.lineCount;
        if (names.count(RegistryHive::FoldCase(entry.valueName)) != 0)
        {
            for (std::size_t line = entry.firstLine; line < entry.firstLine + entry.lineCount; ++line)
            {
                dropped[line] = true;
            }
        }
    }

    const std::vector<std::uint8_t> lineBreak = text.Encode(text.GetLineBreak());
    std::vector<std::uint8_t> added;
    if (!sectionFound)
    {
        if (!lines.empty() && !text.EndsWithLineBreak())
        {
            // Ends an unterminated last line first; the break added next then gives a blank line
            // before the new section.
            Append(added, lineBreak);
        }
        std::wstring section = L"[" + hiveName;
        for (const std::wstring& component : keyPath)
        {
            section += L"\\" + component;
        }
        Append(added, lineBreak);
        Append(added, text.Encode(section + L"]"));
        Append(added, lineBreak);
    }
    else if (insertAt == lines.size() && !lines.empty() && !text.EndsWithLineBreak())
    {
        // Keeps the first new value from running on from a last line that has no line break.
        Append(added, lineBreak);
    }
    for (const auto& value : values)
    {
        Append(added, text.Encode(MakeValueLine(value.first, value.second, reader.IsVersion4())));
        Append(added, lineBreak);
    }

    // The byte order mark belongs to no line, and Encode does not produce it, so it is copied
    // separately.
    std::vector<std::uint8_t> result(original.data, original.data + text.GetMarkLength());
    for (std::size_t index = 0; index < lines.size(); ++index)
    {
        if (index == insertAt)
        {
            Append(result, added);
        }
        if (!dropped[index])
        {
            const RegistryFileText::Line& line = lines[index];
            result.insert(result.end(), original.data + line.offset, original.data + line.offset + line.length);
        }
    }
    // The loop stops before this index, so additions at the end of the file are appended here.
    if (insertAt == lines.size())
    {
        Append(result, added);
    }
    return result;
}

}} // namespace Torvex::Registry
