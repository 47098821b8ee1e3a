/*
 * Runs /validate on each container of the shared case table and compares the exit code and both
 * output streams with what the table's helpers expect.
 */
#include "Quorvel/QuorvelValidateTest.h"

using namespace EndToEndCases;
using namespace Torvex::Test;

TEST_P(QuorvelValidateTest, AnswersForEachKindOfContainer)
{
    const ValidateCase& c = GetParam();
    const std::string file = Fixture(c.file);
    const ChildResult result = quorvel.Run({"/validate", file, c.password});
    ASSERT_EQ(0, result.signal) << result.errors;
    EXPECT_EQ(c.exitCode, result.exitCode) << result.output << result.errors;
    EXPECT_EQ(ExpectedOutput(c, file), result.output);
    EXPECT_EQ(ExpectedErrors(c, file), result.errors);
    // The password never reaches the reason.
    if (c.password.size() > 4)
    {
        // Passwords of up to four characters are skipped: an empty one is found in every text, and
        // a short one could occur by chance.
        EXPECT_EQ(std::string::npos, result.errors.find(c.password)) << result.errors;
    }
}

INSTANTIATE_TEST_SUITE_P(Containers, QuorvelValidateTest, ::testing::ValuesIn(ValidateCases), ValidateCaseName);
