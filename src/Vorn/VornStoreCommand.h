#pragma once

#include <ostream>
#include <string>
#include <vector>

namespace Torvex { namespace Vorn {

// The administrator's command quorvel-store: stores a certificate's settings for
// "quorvel /validate-existing". Usage: quorvel-store CERTIFICATE_FILE, with the certificate's
// password as the first line of standard input. It checks that the certificate opens with the
// password, makes the machine key when it is missing, and writes the settings. Paths and reasons
// in its messages are shown as outside text (OutsideText::ForConsole).
class VornStoreCommand
{
public:
    static constexpr int ExitSuccess = 0;
    static constexpr int ExitFailure = 1;
    static constexpr int ExitUsage = 2;

    // `arguments` without the program name, as the runner holds them (PreservedBytes on Linux).
    // Messages go to `output` and `error`.
    static int Run(const std::vector<std::wstring>& arguments, std::ostream& output, std::ostream& error);

    static void PrintUsage(std::ostream& stream);
    // The usage, options, exit codes, files and an example.
    static void PrintHelp(std::ostream& stream);

private:
    // Run without the final check of standard output.
    static int RunCommand(const std::vector<std::wstring>& arguments, std::ostream& output, std::ostream& error);
    // False, with the problem named, when the store exists but cannot be read or parsed, or its
    // folder is not a folder.
    static bool CheckStore(std::string& problem);
};

}} // namespace Torvex::Vorn
