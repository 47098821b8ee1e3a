/*
 * Checks the text that an assertion exception carries and the switching of the process-wide
 * assertion handler. A table of expressions and messages drives the first test, which looks for
 * the text both in the attached error info and in what(). The second test installs and removes a
 * handler, and its fixture puts the default back even when a check fails.
 */
#include "Application/XAssertion.h"
#include "Core/AssertionFailed.h"

#include <boost/exception/get_error_info.hpp>

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

using namespace Torvex;
using namespace Torvex::Application;
using namespace Torvex::Core;

namespace {

struct MessageCase
{
    const char* expression;
    const char* message;
    const char* expected;
};

// A null message adds nothing after the expression, while an empty one still adds the line feed
// that would precede it.
const MessageCase messageCases[] = {
    {"count > 0", nullptr, "Assertion failed: count > 0"},
    {"count > 0", "no items", "Assertion failed: count > 0\nno items"},
    {"count > 0", "", "Assertion failed: count > 0\n"},
};

void ReportToStandardError(const Core::ThrowLocation&, const char* expression, const char*)
{
    std::fprintf(stderr, "reported %s\n", expression);
}

// Restores the process's assertion handler after a test changes it.
class AssertionHandlerTest : public ::testing::Test
{
protected:
    void TearDown() override { SetAssertionHandler(nullptr); }
};

} // namespace

TEST(XAssertionTest, MessageInfoHoldsExpressionAndOptionalMessage)
{
    for (const MessageCase& entry : messageCases)
    {
        const XAssertion assertion(TORVEX_THROW_LOCATION, entry.expression, entry.message);
        const std::string* text = boost::get_error_info<TagErrorMessage>(assertion);
        // get_error_info gives null when the exception carries no such info, so the test must stop
        // before it dereferences text.
        ASSERT_NE(nullptr, text);
        EXPECT_EQ(entry.expected, *text);
        EXPECT_NE(std::string::npos, std::string(assertion.what()).find(std::string(entry.expected) + "\nStack Trace:\n"))
            << assertion.what();
    }
}

TEST_F(AssertionHandlerTest, NullInstallsTheDefaultHandler)
{
    // Holds as long as no earlier test in the process leaves its own handler installed.
    EXPECT_EQ(&DefaultAssertionHandler, GetAssertionHandler());
    SetAssertionHandler(&ReportToStandardError);
    EXPECT_EQ(&ReportToStandardError, GetAssertionHandler());
    SetAssertionHandler(nullptr);
    EXPECT_EQ(&DefaultAssertionHandler, GetAssertionHandler());
}
