#pragma once

#include <boost/filesystem/path.hpp>

#include <cstddef>
#include <cstdint>
#include <string>

namespace Torvex { namespace Fuzz {

// Ends the run when the code under test breaks one of its promises; the fuzzer reports it like
// a crash and keeps the input.
[[noreturn]] void Fail(const char* what);

inline void Require(bool condition, const char* what)
{
    if (!condition)
    {
        Fail(what);
    }
}

// The folder with the fixed files the targets need (keys, compiled locales), made by
// fuzz/make-seeds.sh: QUORVEL_FUZZ_DATA when set, else the build's default seed folder.
boost::filesystem::path DataFolder();

// A private folder for the files a target writes, made on first use and removed at exit.
const boost::filesystem::path& ScratchFolder();

// Replaces the file's contents with the bytes.
void WriteFile(const boost::filesystem::path& file, const std::uint8_t* data, std::size_t size);

// Reads a whole file; a missing fixed file ends the run with a hint to make the seeds.
std::string ReadDataFile(const boost::filesystem::path& file);

}} // namespace Torvex::Fuzz
