/*
 * Gives the fuzz targets their failure exit, their folders and whole-file reading and writing. A
 * broken check aborts, so the fuzzer sees a crash, while a missing data file exits with status 1
 * and a hint. The scratch folder belongs to one static object that makes it on first use and
 * removes it at normal exit.
 */
#include "FuzzSupport.h"

#include <boost/filesystem/operations.hpp>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>

#include <unistd.h>

namespace Torvex { namespace Fuzz {

namespace {

// Owns the scratch folder; its destructor runs at exit.
class Scratch
{
public:
    Scratch()
    {
        const char* base = std::getenv("TMPDIR");
        std::string pattern = std::string(base != nullptr && *base != '\0' ? base : "/tmp") + "/quorvel-fuzz-XXXXXX";
        // mkdtemp replaces the six X characters in place, so pattern holds the real folder name
        // afterwards.
        if (::mkdtemp(&pattern[0]) == nullptr)
        {
            Fail("cannot make the scratch folder");
        }
        folder_ = pattern;
    }

    ~Scratch()
    {
        // With an error code remove_all reports failure without throwing a filesystem error, which
        // must not leave a destructor.
        boost::system::error_code ignored;
        boost::filesystem::remove_all(folder_, ignored);
    }

    Scratch(const Scratch&) = delete;
    Scratch& operator=(const Scratch&) = delete;

    const boost::filesystem::path& Folder() const { return folder_; }

private:
    boost::filesystem::path folder_;
};

} // namespace

void Fail(const char* what)
{
    std::fprintf(stderr, "fuzz check failed: %s\n", what);
    std::fflush(stderr);
    // abort runs no static destructors, so a scratch folder already made stays on disk after a
    // failed check.
    std::abort();
}

boost::filesystem::path DataFolder()
{
    // An empty variable counts as unset, as with TMPDIR above.
    const char* folder = std::getenv("QUORVEL_FUZZ_DATA");
    return (folder != nullptr && *folder != '\0') ? boost::filesystem::path(folder)
                                                  : boost::filesystem::path(QUORVEL_FUZZ_DEFAULT_DATA);
}

const boost::filesystem::path& ScratchFolder()
{
    static const Scratch scratch;
    return scratch.Folder();
}

void WriteFile(const boost::filesystem::path& file, const std::uint8_t* data, std::size_t size)
{
    std::ofstream stream(file.string(), std::ios::binary | std::ios::trunc);
    stream.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    // Closing before the test flushes the buffered bytes, so a write that fails only at that point
    // is caught too.
    stream.close();
    if (!stream)
    {
        Fail("cannot write a scratch file");
    }
}

std::string ReadDataFile(const boost::filesystem::path& file)
{
    std::ifstream stream(file.string(), std::ios::binary);
    if (!stream)
    {
        std::fprintf(stderr, "missing %s: run fuzz/make-seeds.sh, or set QUORVEL_FUZZ_DATA to its data folder\n",
                     file.c_str());
        std::exit(1);
    }
    return std::string(std::istreambuf_iterator<char>(stream), std::istreambuf_iterator<char>());
}

}} // namespace Torvex::Fuzz
