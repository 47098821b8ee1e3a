#pragma once

#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

// The /validate cases that both platforms check the same way, on the files that EndToEndFixtures
// makes, and the texts the program answers with.
namespace EndToEndCases {

inline const std::string Password = "Fixture-Passw0rd";
inline const std::string WrongPassword = "Not-The-Passw0rd";
inline const std::string NonAsciiPassword = "p\xC3\xA4sswort-\xE2\x82\xAC";
// Latin-1 bytes, not UTF-8: the container's keys come from these very bytes. Only Linux passes
// such bytes on a command line.
inline const std::string Latin1Password = "caf\xE9-cr\xE8me";
inline const std::string Compliant = "Certificate validated successfully and is compliant\n";
inline const std::string NotCompliant = "Certificate is not FIPS 140-2 compliant\n";
inline const std::string NotValidated =
    "Could not validate certificate, possibly invalid format or wrong passphrase\n";
inline const std::string WrongPasswordReason = "wrong password, or the file is damaged (integrity check failed)";
inline const std::string NotContainerReason = "not a PKCS#12 file";

struct ValidateCase
{
    const char* name;  // the case's part of the test name
    const char* file;
    std::string password;
    int exitCode;
    bool decoded;  // "Trying to decode certificate..." printed: the file was read
    const char* logged;
    std::string reason;  // after "quorvel: <file>: " on standard error; empty for none
    const char* detail;  // the failure's own description in the log
};

// The case's name in place of its bytes where GoogleTest shows the parameter.
void PrintTo(const ValidateCase& validateCase, std::ostream* stream);

std::string ValidateCaseName(const ::testing::TestParamInfo<ValidateCase>& info);

// What /validate writes for the case on standard output and standard error, `shown` being the
// file's path as the program shows it.
std::string ExpectedOutput(const ValidateCase& validateCase, const std::string& shown);
std::string ExpectedErrors(const ValidateCase& validateCase, const std::string& shown);

// Bytes that are no container of any kind, the same on every run.
std::string Noise();

extern const std::vector<ValidateCase> ValidateCases;

} // namespace EndToEndCases
