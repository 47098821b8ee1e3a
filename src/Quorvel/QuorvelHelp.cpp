#include "Quorvel/QuorvelHelp.h"

namespace Torvex {

std::string QuorvelHelp::Text()
{
    return "Usage: quorvel /validate [-password-stdin] [-explain] [-json] FILE [PASSWORD]\n"
           "       quorvel /validate-existing [-explain] [-json]\n"
           "       quorvel --version | --help\n"
           "\n"
           "Says whether a password-protected PKCS#12 (PFX) file can be used by a product whose\n"
           "cryptography runs in FIPS mode: switches FIPS mode on, opens the file with its password\n"
           "and answers with one result line on standard output and the exit code.\n"
           "\n"
           "Commands:\n"
           "  /validate FILE PASSWORD  check FILE, opened with PASSWORD\n"
           "  /validate-existing       check the certificate stored on this machine (quorvel-store\n"
           "                           writes it); no stored settings answers 0\n"
           "\n"
           "Options (\"-\" or \"/\" in front; a \"/\" argument that names no option is a path):\n"
           "  -password-stdin  read the password from the first line of standard input instead of\n"
           "                   the command line, where other users can see it in the process list\n"
           "  -explain         after the result line, list each algorithm the file uses (the MAC,\n"
           "                   each encrypted part, each key bag) and whether FIPS mode allows it\n"
           "  -json            print one JSON object instead of the text lines\n"
           "  --version        print the version and the OpenSSL version, then exit 0\n"
           "  --help           print this help, then exit 0 (also " +
           HelpOptionNames() +
           ")\n"
           "\n"
           "Exit codes:\n"
           "  0  Certificate validated successfully and is compliant\n"
           "  1  Certificate is not FIPS 140-2 compliant: FIPS mode refuses an algorithm the file uses,\n"
           "     or the stored password is not in protected form; also, without a result line, a\n"
           "     command line that cannot be used or FIPS mode that cannot be switched on\n"
           "  2  Could not validate certificate, possibly invalid format or wrong passphrase: wrong\n"
           "     password, not a PKCS#12 file, a missing or unreadable file or machine key\n"
           "After 1 or 2 one line on standard error says why: \"quorvel: FILE: REASON\". The password\n"
           "is never shown.\n"
           "\n" +
           FilesAndEnvironment() + "\n" + Examples();
}

} // namespace Torvex
