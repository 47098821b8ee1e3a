/*
 * Makes the files for the /validate cases with the openssl command line and keeps them in a build
 * folder that later runs share. The constructor takes a file lock, compares a marker file with the
 * identity of the running program and makes the set again only if they differ. A new set is built
 * in a folder beside the final one and renamed into place when complete, so an interrupted run
 * leaves nothing that looks finished.
 */
#include "Quorvel/EndToEndFixtures.h"

#include "Quorvel/EndToEndCases.h"
#include "Support/BuildFile.h"
#include "Support/FileContents.h"
#include "Support/RunChild.h"
#include "Support/TestFolder.h"

#include <boost/filesystem.hpp>

#include <fstream>
#include <initializer_list>
#include <sstream>
#include <stdexcept>
#include <vector>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = boost::filesystem;
using namespace EndToEndCases;

namespace Torvex { namespace Test {

namespace {

// Runs the openssl command line; a fixture it cannot make fails the suite.
void OpenSsl(const std::vector<std::string>& arguments)
{
    const ChildResult result = RunChild("openssl", arguments);
    if (result.exitCode != 0)
    {
        throw std::runtime_error("openssl " + arguments.at(0) + " failed: " + result.errors);
    }
}

// Empty when the file cannot be opened.
std::string ReadIfThere(const fs::path& file)
{
    // Inserting from a stream that did not open adds nothing to the text. A missing marker
    // therefore reads as empty, which matches no identity, and the fixtures are made.
    std::ifstream stream(file.string(), std::ios::binary);
    std::ostringstream text;
    text << stream.rdbuf();
    return text.str();
}

// This test program's size and modification time: a new build makes the fixtures anew.
std::string ProgramIdentity()
{
    struct stat facts{};
    // The link leads to the running executable, so the facts are the program's and not the link's.
    if (::stat("/proc/self/exe", &facts) != 0)
    {
        return "unknown";
    }
    return std::to_string(facts.st_size) + " " + std::to_string(facts.st_mtim.tv_sec) + "." +
           std::to_string(facts.st_mtim.tv_nsec);
}

// The order matters: the CA signs the leaf, the containers are made from the leaf, and the
// truncated file is cut from aes.pfx.
void MakeFixtures(const fs::path& folder)
{
    const std::string dir = folder.string() + "/";
    // -nodes leaves the key unencrypted, so that openssl does not stop to ask for a passphrase.
    OpenSsl({"req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", dir + "ca.key", "-out", dir + "ca.pem",
             "-days", "30", "-subj", "/CN=Fixture-CA"});
    OpenSsl({"req", "-newkey", "rsa:2048", "-nodes", "-keyout", dir + "leaf.key", "-out", dir + "leaf.csr", "-subj",
             "/CN=fixture.example"});
    OpenSsl({"x509", "-req", "-in", dir + "leaf.csr", "-CA", dir + "ca.pem", "-CAkey", dir + "ca.key",
             "-CAcreateserial", "-days", "30", "-out", dir + "leaf.pem"});

    // "openssl pkcs12 -export" with the parts of its arguments in order.
    const auto pkcs12 = [](std::initializer_list<std::vector<std::string>> parts) {
        std::vector<std::string> arguments{"pkcs12", "-export"};
        for (const std::vector<std::string>& part : parts)
        {
            arguments.insert(arguments.end(), part.begin(), part.end());
        }
        OpenSsl(arguments);
    };
    const std::vector<std::string> both = {"-in", dir + "leaf.pem", "-inkey", dir + "leaf.key"};
    const std::vector<std::string> pass = {"-passout", "pass:" + Password};
    const std::vector<std::string> aes = {"-keypbe", "AES-256-CBC", "-certpbe", "AES-256-CBC", "-macalg", "SHA256"};
    pkcs12({both, {"-out", dir + "aes.pfx"}, pass, aes});
    pkcs12({both, {"-out", dir + "3des.pfx"}, pass, {"-keypbe", "PBE-SHA1-3DES", "-certpbe", "PBE-SHA1-3DES", "-macalg", "SHA1"}});
    // RC2, RC4 and single DES live in OpenSSL's legacy provider, so these three need -legacy.
    pkcs12({both, {"-legacy", "-out", dir + "rc2.pfx"}, pass, {"-keypbe", "PBE-SHA1-3DES", "-certpbe", "PBE-SHA1-RC2-40"}});
    pkcs12({both, {"-legacy", "-out", dir + "rc4.pfx"}, pass, {"-keypbe", "PBE-SHA1-RC4-128", "-certpbe", "PBE-SHA1-RC4-128"}});
    pkcs12({both, {"-legacy", "-out", dir + "des.pfx"}, pass, {"-keypbe", "DES-CBC", "-certpbe", "DES-CBC"}});
    pkcs12({both, {"-out", dir + "md5mac.pfx"}, pass, {"-keypbe", "AES-256-CBC", "-certpbe", "AES-256-CBC", "-macalg", "MD5"}});
    pkcs12({both, {"-out", dir + "nomac.pfx"}, pass, {"-keypbe", "AES-256-CBC", "-certpbe", "AES-256-CBC", "-nomac"}});
    pkcs12({both, {"-out", dir + "chain.pfx"}, pass, aes, {"-certfile", dir + "ca.pem"}});
    // A million iterations make each key derivation slow enough to be noticed.
    pkcs12({both, {"-out", dir + "slow.pfx", "-iter", "1000000"}, pass, aes});
    pkcs12({both, {"-out", dir + "nonascii.pfx", "-passout", "pass:" + NonAsciiPassword}, aes});
    pkcs12({both, {"-out", dir + "latin1.pfx", "-passout", "pass:" + Latin1Password}, aes});
    pkcs12({both, {"-out", dir + "latin1-3des.pfx", "-passout", "pass:" + Latin1Password},
            {"-keypbe", "PBE-SHA1-3DES", "-certpbe", "PBE-SHA1-3DES", "-macalg", "SHA1"}});
    pkcs12({both, {"-out", dir + "empty-password.pfx", "-passout", "pass:"}, aes});
    pkcs12({{"-nokeys", "-in", dir + "leaf.pem", "-out", dir + "certonly.pfx"}, pass, aes});
    pkcs12({{"-nocerts", "-inkey", dir + "leaf.key", "-out", dir + "keyonly.pfx"}, pass, aes});
    // The outer length still promises the whole file, so the first 1000 bytes cannot be parsed as
    // a container.
    WriteFile(dir + "truncated.pfx", ReadFile(dir + "aes.pfx").substr(0, 1000));
    WriteFile(dir + "empty.pfx", std::string());
    WriteFile(dir + "noise.pfx", Noise());
    // A path that exists and has the right extension but cannot be read as a file.
    fs::create_directories(folder / "directory.pfx");
}

} // namespace

// The fixtures take a dozen runs of the openssl command and each test runs in a process of its
// own: they are made under a lock by the first run after a build and shared.
EndToEndFixtures::EndToEndFixtures()
{
    const fs::path shared = fs::path(BuildFile("test-fixtures"));
    fs::create_directories(shared);
    // The lock belongs to the open file, which a child would share if it inherited the descriptor.
    // O_CLOEXEC keeps it out of the openssl processes.
    const int lock = ::open((shared / "quorvel-end-to-end.lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    // Waits while another process holds the lock. That process may be making the fixtures, which
    // the marker check below then finds ready.
    if (lock < 0 || ::flock(lock, LOCK_EX) != 0)
    {
        throw std::runtime_error("cannot lock " + (shared / "quorvel-end-to-end.lock").string());
    }
    folder_ = shared / "quorvel-end-to-end";
    const std::string madeFor = ProgramIdentity();
    try
    {
        if (ReadIfThere(folder_ / "made-for") != madeFor)
        {
            const fs::path partial = shared / "quorvel-end-to-end.partial";
            // An earlier run may have died halfway and left its files here.
            fs::remove_all(partial);
            fs::create_directories(partial);
            MakeFixtures(partial);
            // Written after the files, so a folder with a marker holds a complete set.
            WriteFile(partial / "made-for", madeFor);
            // A rename cannot replace a folder that has files in it, so the outdated set goes
            // first.
            fs::remove_all(folder_);
            fs::rename(partial, folder_);
        }
    }
    catch (...)
    {
        ::close(lock);
        // The lock is given up before the error goes on, so that another process can try.
        throw;
    }
    ::close(lock);
}

// Defined here, where TestFolder is a complete type, which the unique_ptr member needs to destroy
// it.
EndToEndFixtures::~EndToEndFixtures() = default;

const EndToEndFixtures& EndToEndFixtures::Shared()
{
    // Made once in a process. If the constructor throws, the variable stays unset and the next
    // call tries again.
    static const EndToEndFixtures fixtures;
    return fixtures;
}

std::string EndToEndFixtures::Path(const std::string& name) const
{
    // Joins the names without looking at the disk, so a misspelt name shows up only when the
    // program is run on it.
    return (folder_ / name).string();
}

}} // namespace Torvex::Test
