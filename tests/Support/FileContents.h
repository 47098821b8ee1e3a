#pragma once

#include <boost/filesystem/path.hpp>

#include <cstdint>
#include <string>
#include <vector>

namespace Torvex { namespace Test {

// Whole files byte for byte. Each throws std::runtime_error naming the file when it cannot be
// opened, read or written, so that a test fails on the missing file rather than on empty text.
std::string ReadFile(const boost::filesystem::path& file);
std::vector<std::uint8_t> ReadFileBytes(const boost::filesystem::path& file);

// Replaces the file's contents.
void WriteFile(const boost::filesystem::path& file, const std::string& contents);
void WriteFile(const boost::filesystem::path& file, const std::vector<std::uint8_t>& bytes);

}} // namespace Torvex::Test
