#pragma once

#include <boost/filesystem/path.hpp>

#include <memory>
#include <string>

namespace Torvex { namespace Test {

class TestFolder;

// The files that the /validate cases name (EndToEndCases), all under EndToEndCases::Password
// unless their name says otherwise; on Linux also those of the Linux suite's own tests. There the
// openssl command line makes them, once for each build of the test program, in a folder of the
// build shared by its runs; on Windows, where that tool is out of reach, they are made in-process
// for each run.
class EndToEndFixtures
{
public:
    // The fixtures of this run, made when first asked for; a failure to make them throws
    // std::runtime_error, which fails the test that asked.
    static const EndToEndFixtures& Shared();

    ~EndToEndFixtures();
    EndToEndFixtures(const EndToEndFixtures&) = delete;
    EndToEndFixtures& operator=(const EndToEndFixtures&) = delete;

    // The file's path as the program is given it, in the platform's own form.
    std::string Path(const std::string& name) const;

private:
    EndToEndFixtures();

    std::unique_ptr<TestFolder> owned_;
    boost::filesystem::path folder_;
};

}} // namespace Torvex::Test
