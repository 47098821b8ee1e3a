#pragma once

#include <cstdio>
#include <string>

namespace Torvex { namespace Core { namespace Platform {

// Writes UTF-8 `text` to `stream` through the console's own character interface when the stream
// is a console window, so that every character shows whatever the console's code page; false,
// with nothing written, when the stream is anything else (a file, a pipe, a terminal on Linux),
// which then takes the bytes as they are.
bool WriteToConsole(std::FILE* stream, const std::string& text);

}}} // namespace Torvex::Core::Platform
