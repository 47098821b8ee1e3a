#pragma once

#include "Quorvel/ConvertFixtures.h"

#include <boost/filesystem/path.hpp>

#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

// The /convert failures that both platforms check the same way, and those only one platform has
// (ConvertCasesPosix.cpp, ConvertCasesWindows.cpp); the files come from ConvertFixtures.
namespace ConvertCases {

struct FailureCase
{
    const char* name;
    // Prepares the work folder and gives the arguments after "/convert -password-stdin", the last
    // two being IN and OUT, as the program is given them on this platform.
    std::function<std::vector<std::string>(const boost::filesystem::path& work)> prepare;
    std::string password;
    const char* concerns;  // "IN" or "OUT": the path the reason is about
    std::string reason;
    // The names left in the work folder, sorted.
    std::vector<std::string> left;
};

void PrintTo(const FailureCase& failureCase, std::ostream* stream);

// Each case's name as its part of the test name.
std::string FailureCaseName(const ::testing::TestParamInfo<FailureCase>& info);
std::string RefusedCaseName(const ::testing::TestParamInfo<ConvertFixtures::RefusedCase>& info);
std::string CarriedCaseName(const ::testing::TestParamInfo<ConvertFixtures::CarriedCase>& info);

// The path as the program is given it on this platform (backslashes on Windows).
std::string Shown(const boost::filesystem::path& path);

// Writes the first refused kind of file (RC2-40 certificates) as work/in.pfx and gives the
// arguments IN and work/out.pfx.
std::vector<std::string> InOut(const boost::filesystem::path& work);

// A command line or input that /convert cannot use.
struct UsageCase
{
    const char* name;
    std::vector<std::string> arguments;  // after "/convert"; IN and OUT stand for the paths
    std::vector<std::string> inputLines;  // standard input, line by line
    std::string errors;  // standard error
};

void PrintTo(const UsageCase& usageCase, std::ostream* stream);

std::string UsageCaseName(const ::testing::TestParamInfo<UsageCase>& info);

inline const std::string Usage = "Usage: Quorvel /validate-existing /validate [path] [pass]\n";

extern const std::vector<UsageCase> UsageCases;

inline const std::string ReplaceAdvice = "; name a new file, or a regular file to replace";

extern const std::vector<FailureCase> FailureCases;

// The failures of this platform's own: special files and permissions on Linux, the system's words
// for a missing folder on each.
const std::vector<FailureCase>& PlatformFailureCases();

} // namespace ConvertCases
