/*
 * Runs the installed openssl program on the identity's PEM files and returns the container it
 * wrote as bytes.
 */
#include "Pkcs12Export.h"

#include "Support/FileContents.h"
#include "Support/RunChild.h"

#include <boost/filesystem/operations.hpp>

#include <stdexcept>

namespace Pkcs12Fixtures {

// The command line tool itself.
Bytes ExportAsTheCommandLineToolDoes(const std::vector<std::string>& options, const std::string& password,
                                     const boost::filesystem::path& folder)
{
    const boost::filesystem::path passwordFile = folder / "password.txt";
    // The tool takes the first line of this file as the password, so a password with a line break
    // would be cut there.
    Torvex::Test::WriteFile(passwordFile, password);
    const boost::filesystem::path output = folder / "command-line.p12";
    std::vector<std::string> arguments{"pkcs12", "-export", "-in", (folder / "cert.pem").string(),
                                       "-inkey", (folder / "key.pem").string(), "-out", output.string(),
                                       "-passout", "file:" + passwordFile.string()};
    for (const std::string& option : options)
    {
        arguments.push_back(option == "ISSUER" ? (folder / "issuer.pem").string() : option);
    }
    const Torvex::Test::ChildResult result = Torvex::Test::RunChild("openssl", arguments);
    if (result.exitCode != 0)
    {
        throw std::runtime_error("openssl pkcs12 -export failed: " + result.errors);
    }
    Bytes bytes = Torvex::Test::ReadFileBytes(output);
    // The bytes are already in memory, so the file can go and a later call in the same folder
    // finds no old container.
    boost::filesystem::remove(output);
    return bytes;
}

} // namespace Pkcs12Fixtures
