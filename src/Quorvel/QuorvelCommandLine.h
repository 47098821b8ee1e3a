#pragma once

#include "Core/WipedString.h"
#include "Crypto/FipsStandard.h"

#include <string>
#include <vector>

namespace Torvex { namespace Quorvel {

struct QuorvelCommand;

// What the command line asks for, as the grammar read it.
struct QuorvelCommandLine
{
    // The command given; NULL when none was.
    const QuorvelCommand* command = nullptr;
    // --help, given alone.
    bool help = false;
    // The file to check or convert, as given.
    std::wstring file;
    // The password given on the command line (/validate only).
    Core::WipedWString password;
    // /convert: the file to write, as given.
    std::wstring output;
    // The module the answer is for (-fips140-3), and the one a converted copy must pass.
    Crypto::FipsStandard standard = Crypto::FipsStandard::Fips1402;
    bool passwordFromStandardInput = false;
    bool askNewPassword = false;
    bool overwrite = false;
    bool explain = false;
    bool json = false;
    bool tls = false;

    // Reads the arguments into `line`; false with the reason of a usage error in `error`. A password
    // given on the command line is taken out of the process's visible command line, also when the
    // command refuses it.
    static bool Parse(const std::vector<std::wstring>& arguments, QuorvelCommandLine& line, std::string& error);
};

}} // namespace Torvex::Quorvel
