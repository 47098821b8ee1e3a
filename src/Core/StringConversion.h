#pragma once

#include <string>

namespace Torvex { namespace Core {

// The narrow encodings the conversions know: the locale's narrow encoding ("ANSI") and UTF-8.
constexpr unsigned int CodePageAnsi = 0;
constexpr unsigned int CodePageUtf8 = 65001;

// Code-page conversions. Invalid input becomes U+FFFD, never an error; the std::string and
// std::wstring forms convert embedded NUL characters like any other.
std::wstring NarrowToWide(const std::string& text);
std::wstring NarrowToWide(const std::string& text, unsigned int codePage);
std::wstring NarrowToWide(const char* text);
std::wstring NarrowToWide(const char* text, unsigned int codePage);
std::wstring Utf8ToWide(const std::string& text);
std::string WideToNarrow(const std::wstring& text);
std::string WideToNarrow(const std::wstring& text, unsigned int codePage);
std::string WideToUtf8(const std::wstring& text);

// Strict ASCII: any character above 127 throws StringConversionException.
std::wstring AsciiToWide(const std::string& text);
std::string WideToAscii(const std::wstring& text);

}} // namespace Torvex::Core
