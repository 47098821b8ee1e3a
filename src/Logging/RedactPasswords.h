#pragma once

#include <string>

namespace Torvex { namespace Logging {

// The masking rule as a regular expression (ECMAScript grammar, case-insensitive), with the
// replacement "$1XXX". RedactPasswords implements exactly this replacement without the regex
// engine, which costs microseconds per entry; the tests hold the two to the same results.
extern const char* const PasswordPatternText;
extern const char* const PasswordReplacementText;

// Replaces the value after every "password" or "pwd" (any letter case) followed by separator
// characters with "XXX", keeping the name and the separators.
std::string RedactPasswords(const std::string& message);
std::wstring RedactPasswords(const std::wstring& message);

// Appends the redacted message to output; the logger builds entries in place with these.
void AppendRedactedPasswords(std::string& output, const std::string& message);
void AppendRedactedPasswords(std::wstring& output, const std::wstring& message);

}} // namespace Torvex::Logging
