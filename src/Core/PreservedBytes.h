#pragma once

#include <string>

namespace Torvex { namespace Core {

// Wide text that keeps the exact bytes of a narrow text that is not UTF-8, such as a password
// typed in another encoding. Text that is UTF-8 converts as NarrowToWide does. In other text each
// byte from 0x80 on becomes one of the characters U+DC80..U+DCFF (lone low surrogates, which no
// real text holds) and comes back as that byte; ASCII bytes stay as they are.
class PreservedBytes
{
public:
    PreservedBytes() = delete;

    static std::wstring ToWide(const std::string& bytes);
    // The bytes ToWide was given; other text as WideToNarrow gives it.
    static std::string ToNarrow(const std::wstring& text);
    // The bytes ToWide was given; other text as UTF-8 (WideToUtf8).
    static std::string ToUtf8(const std::wstring& text);
};

}} // namespace Torvex::Core
