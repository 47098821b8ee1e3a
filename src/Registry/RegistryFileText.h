#pragma once

#include "Core/SimpleBuffer.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace Torvex { namespace Registry {

// The text of a store file split into physical lines, with the bytes each line takes in the
// file, so that an edit can keep every untouched line byte for byte.
class RegistryFileText
{
public:
    enum class Encoding
    {
        Utf8,
        Utf16Le,
    };

    struct Line
    {
        std::size_t offset;   // first byte of the line in the file
        std::size_t length;   // bytes of the line including its line break
        std::wstring text;    // the line without its line break (and without a carriage return before it)
    };

    // Splits and decodes the file's bytes: UTF-16LE after its byte order mark, else UTF-8 with or
    // without one. False for a UTF-16 file with an odd number of bytes or a big-endian mark;
    // Error() says why.
    bool Decode(Core::ConstBufferDescriptor bytes);

    Encoding GetEncoding() const { return encoding_; }
    // The bytes of the byte order mark (0 when there is none).
    std::size_t GetMarkLength() const { return markLength_; }
    // "\r\n" when the first line ends so, else "\n".
    const std::wstring& GetLineBreak() const { return lineBreak_; }
    // Whether the last line ends with a line break.
    bool EndsWithLineBreak() const { return endsWithLineBreak_; }
    const std::vector<Line>& GetLines() const { return lines_; }
    const std::string& Error() const { return error_; }

    // The file's bytes for a text in this file's encoding (no byte order mark).
    std::vector<std::uint8_t> Encode(const std::wstring& text) const;

    // UTF-16LE bytes of wide text; code points above U+FFFF become surrogate pairs.
    static void AppendUtf16Le(const std::wstring& text, std::vector<std::uint8_t>& out);
    // Wide text of UTF-16 code units; pairs are combined, a lone surrogate keeps its unit.
    static std::wstring FromUtf16(const std::uint16_t* units, std::size_t count);

private:
    Encoding encoding_ = Encoding::Utf8;
    std::size_t markLength_ = 0;
    std::wstring lineBreak_ = L"\n";
    bool endsWithLineBreak_ = false;
    std::vector<Line> lines_;
    std::string error_;
};

}} // namespace Torvex::Registry
