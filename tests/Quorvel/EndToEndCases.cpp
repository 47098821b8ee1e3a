/*
 * Describes the /validate runs as a table and derives from each row the texts the program is
 * expected to print. A test takes a row, runs the program on its file and compares standard output
 * with ExpectedOutput and standard error with ExpectedErrors. Both need the path as the program
 * shows it, because that path is part of the messages.
 */
#include "Quorvel/EndToEndCases.h"

namespace EndToEndCases {

void PrintTo(const ValidateCase& validateCase, std::ostream* stream)
{
    *stream << validateCase.name;
}

// GoogleTest builds the test's name from this, so the names in the table must be unique and made
// of letters, digits and underscores.
std::string ValidateCaseName(const ::testing::TestParamInfo<ValidateCase>& info)
{
    return info.param.name;
}

// The verdict follows the exit code: 0 is compliant, 1 is not compliant, and anything else could
// not be validated. For Rc2WrongPassword, with code 2, the two progress lines are followed by
// NotValidated.
std::string ExpectedOutput(const ValidateCase& validateCase, const std::string& shown)
{
    return "Validating certificate " + shown + "...\n" +
           (validateCase.decoded ? "Trying to decode certificate...\n" : "") +
           (validateCase.exitCode == 0   ? Compliant
            : validateCase.exitCode == 1 ? NotCompliant
                                         : NotValidated);
}

// With no reason the result is wholly empty, without even the "quorvel: " prefix, so a successful
// run must leave standard error silent.
std::string ExpectedErrors(const ValidateCase& validateCase, const std::string& shown)
{
    return validateCase.reason.empty() ? "" : "quorvel: " + shown + ": " + validateCase.reason + "\n";
}

std::string Noise()
{
    std::string noise(3000, '\0');
    for (std::string::size_type i = 0; i < noise.size(); ++i)
    {
        // The bytes start 13, 151, 38 and repeat after 251 of them. The first is not 0x30, the tag
        // that opens a DER container, so parsing has to fail at the start.
        noise[i] = static_cast<char>((i * 7919u + 13u) % 251u);
    }
    return noise;
}

// Code 1 stands for an algorithm that FIPS mode refuses and 2 for a file that could not be judged.
// A null in the logged or detail column means that the case has no such text.
const std::vector<ValidateCase> ValidateCases = {
    {"Aes", "aes.pfx", Password, 0, true, nullptr, "", nullptr},
    {"TripleDes", "3des.pfx", Password, 0, true, nullptr, "", nullptr},
    {"Chain", "chain.pfx", Password, 0, true, nullptr, "", nullptr},
    {"NonAsciiPassword", "nonascii.pfx", NonAsciiPassword, 0, true, nullptr, "", nullptr},
    {"Rc2", "rc2.pfx", Password, 1, true, "Failed to decode certificate",
     "FIPS mode refuses RC2-40-CBC (certificate bag encryption); see -explain", "refuses RC2-40-CBC"},
    {"Rc4", "rc4.pfx", Password, 1, true, "Failed to decode certificate",
     "FIPS mode refuses RC4 (certificate bag encryption); see -explain", "refuses RC4"},
    {"Des", "des.pfx", Password, 1, true, "Failed to decode certificate",
     "FIPS mode refuses DES-CBC (certificate bag encryption); see -explain", "refuses DES-CBC"},
    {"Md5Mac", "md5mac.pfx", Password, 1, true, "Failed to decode certificate",
     "FIPS mode refuses MD5 (MAC); see -explain", "refuses MD5 (MAC)"},
    // The MAC digest is refused before the password is checked.
    {"Md5MacWrongPassword", "md5mac.pfx", WrongPassword, 1, true, "Failed to decode certificate",
     "FIPS mode refuses MD5 (MAC); see -explain", "refuses MD5 (MAC)"},
    // A wrong password fails at the MAC, before the refused bag cipher is reached.
    {"Rc2WrongPassword", "rc2.pfx", WrongPassword, 2, true, "Failed to decode certificate", WrongPasswordReason,
     "the file is damaged (integrity check failed)"},
    {"AesWrongPassword", "aes.pfx", WrongPassword, 2, true, "Failed to decode certificate", WrongPasswordReason,
     "the file is damaged (integrity check failed)"},
    {"NoMac", "nomac.pfx", Password, 2, true, "Failed to decode certificate",
     "has no MAC (integrity check), so it cannot be validated", "has no MAC"},
    {"CertificateOnly", "certonly.pfx", Password, 2, true, "Failed to decode certificate", "holds no private key",
     "Failed to decode certificate: holds no private key"},
    {"KeyOnly", "keyonly.pfx", Password, 2, true, "Failed to decode certificate", "holds no certificate",
     "Failed to decode certificate: holds no certificate"},
    {"PemFile", "leaf.pem", Password, 2, true, "Failed to decode certificate", NotContainerReason,
     "Failed to decode certificate: not a PKCS#12 file"},
    {"Truncated", "truncated.pfx", Password, 2, true, "Failed to decode certificate", NotContainerReason,
     "Failed to decode certificate: not a PKCS#12 file"},
    {"Noise", "noise.pfx", Password, 2, true, "Failed to decode certificate", NotContainerReason,
     "Failed to decode certificate: not a PKCS#12 file"},
    {"Empty", "empty.pfx", Password, 2, true, "Failed to decode certificate", "empty file, not a PKCS#12 file",
     "Failed to decode certificate: empty file, not a PKCS#12 file"},
};

} // namespace EndToEndCases
