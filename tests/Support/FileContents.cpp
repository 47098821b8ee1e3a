/*
 * Reads and writes whole files for tests through C streams in binary mode, so that no line break
 * is translated. Both WriteFile overloads end in Write, and ReadFileBytes copies what ReadFile
 * returns, so text and bytes share the same error handling.
 */
#include "Support/FileContents.h"

#include "Core/StdioFilePlatform.h"

#include <cstdio>
#include <memory>
#include <stdexcept>

namespace Torvex { namespace Test {

namespace {

void Write(const boost::filesystem::path& file, const char* data, std::size_t size)
{
    // The platform's own file names (wide on Windows), whatever characters they hold.
    std::FILE* stream = Core::Platform::OpenStdioFile(file, "wb");
    if (stream == nullptr)
    {
        throw std::runtime_error("cannot write " + file.string());
    }
    const bool written = std::fwrite(data, 1, size, stream) == size;
    // fclose stands first so that the stream is closed even after a short write. It also flushes
    // the buffer, so a full disk may show only here.
    if (std::fclose(stream) != 0 || !written)
    {
        throw std::runtime_error("cannot write " + file.string());
    }
}

} // namespace

std::string ReadFile(const boost::filesystem::path& file)
{
    const std::unique_ptr<std::FILE, int (*)(std::FILE*)> stream(Core::Platform::OpenStdioFile(file, "rb"), std::fclose);
    if (!stream)
    {
        throw std::runtime_error("cannot read " + file.string());
    }
    std::string contents;
    char buffer[65536];
    std::size_t count = 0;
    // A count of 0 means the end of the file or an error; ferror tells them apart after the loop.
    while ((count = std::fread(buffer, 1, sizeof buffer, stream.get())) > 0)
    {
        contents.append(buffer, count);
    }
    if (std::ferror(stream.get()) != 0)
    {
        throw std::runtime_error("cannot read " + file.string());
    }
    return contents;
}

std::vector<std::uint8_t> ReadFileBytes(const boost::filesystem::path& file)
{
    const std::string contents = ReadFile(file);
    return std::vector<std::uint8_t>(contents.begin(), contents.end());
}

void WriteFile(const boost::filesystem::path& file, const std::string& contents)
{
    Write(file, contents.data(), contents.size());
}

void WriteFile(const boost::filesystem::path& file, const std::vector<std::uint8_t>& bytes)
{
    Write(file, reinterpret_cast<const char*>(bytes.data()), bytes.size());
}

}} // namespace Torvex::Test
