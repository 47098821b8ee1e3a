/*
 * Builds the complete help text as one string and hands it to the caller without printing
 * anything. The body is fixed text shared by the platforms. Three inserts come from private
 * functions that each platform's own source defines: the extra names of the help option, the file
 * locations and the examples. Exactly one of those sources can be linked into a program, since
 * they define the same members. No state is kept, so each call asks for the file locations again.
 */
#include "Quorvel/QuorvelHelp.h"

namespace Torvex {

std::string QuorvelHelp::Text()
{
    // Neighbouring literals are joined by the compiler before any + runs, and each + works because
    // one of its sides is already a std::string. The exit codes repeat the numbers of Verdict (0,
    // 1, 2), and the 1 without a result line is what the validate commands return when
    // EnableFipsMode fails, so a change there needs a change here. FilesAndEnvironment ends with a
    // line feed of its own; the extra "\n" therefore gives one blank line before the examples.
    return "Usage: quorvel /validate [-password-stdin] [-fips140-3] [-explain] [-json] FILE [PASSWORD]\n"
           "       quorvel /validate-existing [-fips140-3] [-explain] [-json]\n"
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
           "  -fips140-3       answer for FIPS 140-3 instead of FIPS 140-2 (see Verdicts)\n"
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
           "\n"
           "Verdicts:\n"
           "  FIPS 140-2 (the default): would the FIPS 140-2 module of OpenSSL 1.0.2 open the file?\n"
           "  It allows AES, three-key triple DES, SHA-1 and SHA-2 MACs and PBE schemes.\n"
           "  FIPS 140-3 (-fips140-3): would OpenSSL 3.4 or later with only its FIPS provider open it?\n"
           "  That refuses the classic PKCS#12 MAC and PBE schemes (their PKCS#12 key derivation): the\n"
           "  file needs a PBMAC1 MAC and PBES2/AES; a short salt or count opens but is not approved\n"
           "  (1 then reads \"Certificate is not FIPS 140-3 compliant\").\n"
           "\n" +
           FilesAndEnvironment() + "\n" + Examples();
}

} // namespace Torvex
