/*
 * Checks archives by running `unzip` and python3 as child processes and judging them by exit code
 * and captured output. The ReaderReadsSame for a single entry wraps its arguments in a list and
 * calls the one for many.
 */
#include "Archive/ArchiveTestSupport.h"

#include "Support/RunChild.h"

#include <cstdio>
#include <cerrno>
#include <stdexcept>

namespace ArchiveTest {

namespace fs = boost::filesystem;

// `unzip -t` tests every entry against its CRC.
std::string ReaderComplaint(const fs::path& archive)
{
    const Torvex::Test::ChildResult result = Torvex::Test::RunChild("unzip", {"-t", archive.string()});
    // Any exit code but 0 counts, so a mere warning from `unzip` is a complaint too.
    return result.exitCode == 0 ? std::string() : "unzip -t: " + result.output + result.errors;
}

std::string ReaderExtract(const fs::path& archive, const std::string& entryName)
{
    // `-p` sends the entry's bytes alone to standard output, without file names or messages.
    return Torvex::Test::RunChild("unzip", {"-p", archive.string(), entryName}).output;
}

std::uint64_t ReaderFirstEntrySize(const fs::path& archive)
{
    // `-I` keeps environment variables and user packages from changing what python3 imports. An
    // archive without entries makes `[0]` raise, which ends in the exception below.
    const Torvex::Test::ChildResult result = Torvex::Test::RunChild(
        "python3", {"-I", "-c", "import sys, zipfile; print(zipfile.ZipFile(sys.argv[1]).infolist()[0].file_size)",
                    archive.string()});
    if (result.exitCode != 0)
    {
        throw std::runtime_error("python3 could not read " + archive.string() + ": " + result.errors);
    }
    return std::stoull(result.output);
}

bool ReaderReadsSame(const std::vector<ReadBackCheck>& checks)
{
    // The script takes its arguments in threes: archive at i, entry name at i + 1, source at i +
    // 2. `sys.exit` with a string prints it to standard error and exits with 1; an empty list
    // exits with 0 and so counts as the same.
    std::vector<std::string> arguments = {"-I", "-c",
                                          "import sys, zipfile\n"
                                          "a = sys.argv[1:]\n"
                                          "for i in range(0, len(a), 3):\n"
                                          "    with zipfile.ZipFile(a[i]) as z, open(a[i + 2], \"rb\") as f:\n"
                                          "        if z.read(a[i + 1]) != f.read(): sys.exit(\"differs: \" + a[i] + \" \" + a[i + 1])"};
    for (const ReadBackCheck& check : checks)
    {
        // The order must match the indices the script uses.
        arguments.insert(arguments.end(), {check.archive.string(), check.entryName, check.source.string()});
    }
    const Torvex::Test::ChildResult result = Torvex::Test::RunChild("python3", arguments);
    // The bool cannot tell which pair differed, so the script's message goes to the test log.
    if (result.exitCode != 0)
    {
        std::fprintf(stderr, "%s%s\n", result.output.c_str(), result.errors.c_str());
    }
    return result.exitCode == 0;
}

bool ReaderReadsSame(const fs::path& archive, const std::string& entryName, const fs::path& source)
{
    return ReaderReadsSame(std::vector<ReadBackCheck>{ReadBackCheck{archive, entryName, source}});
}

boost::system::error_code ParentIsAFileError()
{
    return boost::system::error_code(ENOTDIR, boost::system::generic_category());
}

} // namespace ArchiveTest
