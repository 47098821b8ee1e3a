#pragma once

#include <boost/filesystem/path.hpp>

#include <cstdio>

namespace Torvex { namespace Core { namespace Platform {

// std::fopen for a path in the platform's own file-name encoding (wide on Windows). `mode` is
// fopen's, with "x" (fail if the file exists) and "e" (not inherited by child processes). Null
// with errno set on failure.
std::FILE* OpenStdioFile(const boost::filesystem::path& path, const char* mode);

}}} // namespace Torvex::Core::Platform
