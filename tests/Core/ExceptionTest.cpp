/*
 * Fixes the text that what() builds for the exception types and the way attached infos behave. The
 * text starts with the throw location and the dynamic type, followed by the infos in a set order:
 * code, message, path, stack trace, nested exception. The first call of what() stores the text, so
 * the tests attach their infos before asking for it, apart from the one that checks this very
 * rule. Full comparisons use exceptions built without a location, because a location also brings a
 * stack trace that differs from run to run.
 */
#include "Core/ExceptionTestSupport.h"
#include "Core/CommandLinePath.h"
#include "Framework/ConfigurationErrorsException.h"
#include "Core/FilesystemException.h"
#include "Core/FormatException.h"
#include "Core/RuntimeException.h"
#include "Core/StringConversion.h"

#include <boost/algorithm/string/predicate.hpp>
#include <boost/exception/get_error_info.hpp>

#include <gtest/gtest.h>

#include <cerrno>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

using namespace Torvex;
using namespace Torvex::Core;
using namespace Torvex::Framework;

namespace {

// Gives the start of a description as far as the function name, which the compiler spells in its
// own way.
std::string LocationLine(int line)
{
    return std::string(__FILE__) + "(" + std::to_string(line) + "): Throw in function ";
}

} // namespace

TEST(ExceptionTest, FilesystemExceptionRendersCodeThenPathOnOneLine)
{
    // Must stay directly above the construction, since the expected line number is this line plus
    // one.
    const int line = __LINE__ + 1;
    FilesystemException error(TORVEX_THROW_LOCATION);
    error << TagErrorCode(boost::system::error_code(ENOENT, boost::system::generic_category()))
          << TagErrorPath(boost::filesystem::path("/tmp/missing"));
    const std::string text = error.what();

    EXPECT_EQ(0u, text.find(LocationLine(line))) << text;
    EXPECT_NE(std::string::npos, text.find("\nDynamic exception type: Torvex::Core::FilesystemException\n"));
    // No trace is attached in this test, yet the "Stack Trace:" heading is expected: constructing
    // from a throw location supplies one.
    EXPECT_NE(std::string::npos, text.find("\nNo such file or directory (generic:2): /tmp/missing\nStack Trace:\n"))
        << text;
}

TEST(ExceptionTest, DescriptionIsCachedAtFirstWhat)
{
    FilesystemException error(TORVEX_THROW_LOCATION);
    const std::string first = error.what();
    // Attached after the text was built, so it must not appear in the description.
    error << TagErrorMessage("added later");
    EXPECT_EQ(first, error.what());
    EXPECT_EQ(std::string::npos, first.find("added later"));
}

TEST(ExceptionTest, NestedExceptionIsIndentedAfterOuterInfos)
{
    std::exception_ptr inner;
    try
    {
        // The inner exception is really thrown, because std::current_exception gives a pointer
        // only while an exception is being handled.
        throw FilesystemException(TORVEX_THROW_LOCATION) << TagErrorPath(boost::filesystem::path("/x"));
    }
    catch (...)
    {
        inner = std::current_exception();
    }
    ConfigurationErrorsException outer(TORVEX_THROW_LOCATION, inner);
    outer << TagErrorMessage("outer message");
    const std::string text = outer.what();
    const auto message = text.find("outer message");
    // The two spaces after the line break are the indentation that each line of the nested
    // description gets.
    const auto nested = text.find("[boost::errinfo_nested_exception_*] = \n  ");
    ASSERT_NE(std::string::npos, message) << text;
    ASSERT_NE(std::string::npos, nested) << text;
    EXPECT_LT(message, nested);
    EXPECT_NE(std::string::npos, text.find("\n  Dynamic exception type: Torvex::Core::FilesystemException\n"))
        << text;
}

namespace {

// A trace with a fixed text, or one whose rendering fails.
class FixedTrace : public IStackTrace
{
public:
    explicit FixedTrace(std::string text, bool fails = false) : text_(std::move(text)), fails_(fails) {}
    std::string ToString() const override
    {
        if (fails_)
        {
            // Stands for a trace that cannot be turned into text, to see what remains of the
            // description.
            throw std::runtime_error("cannot render");
        }
        return text_;
    }

private:
    std::string text_;
    bool fails_;
};

// The returned pointer keeps the exception alive after the handler has ended, so it can be
// attached as a nested one later.
std::exception_ptr CaughtRuntimeError()
{
    try
    {
        throw std::runtime_error("inner failure");
    }
    catch (...)
    {
        return std::current_exception();
    }
}

// Stands in place of the location line when an exception is built without one.
const std::string UnknownLocation = "Throw location unknown (consider using BOOST_THROW_EXCEPTION)\n";

} // namespace

TEST(ExceptionTest, InfosAppearInFixedOrderWhateverTheAttachOrder)
{
    const ExceptionTestSupport::SystemErrorCase missingFile = ExceptionTestSupport::SystemErrorCases().front();
    Core::BaseException error;
    // Attached in the reverse of the order expected below. In the text the message follows the
    // code with nothing between them, and the path comes after a colon and a space.
    error << TagNestedException(CaughtRuntimeError())
          << TagErrorStackTrace(boost::shared_ptr<IStackTrace>(new FixedTrace("frame: 1\n")))
          << TagErrorPath(boost::filesystem::path("/p")) << TagErrorMessage("message")
          << Core::TagErrorCode(boost::system::error_code(missingFile.value, boost::system::system_category()));
    EXPECT_EQ(UnknownLocation + "Dynamic exception type: Torvex::Core::BaseException\n" + missingFile.text +
                  "message: /p\nStack Trace:\nframe: 1\n"
                  "[boost::errinfo_nested_exception_*] = \n"
                  "  Dynamic exception type: std::runtime_error\n"
                  "  std::exception::what: inner failure\n"
                  "\n",
              error.what());
}

TEST(ExceptionTest, ErrorCodeRendersMessageCategoryAndValue)
{
    struct Case
    {
        boost::system::error_code code;
        std::string text;
    };
    std::vector<Case> cases = {{{EIO, boost::system::generic_category()}, "Input/output error (generic:5)"}};
    for (const ExceptionTestSupport::SystemErrorCase& system : ExceptionTestSupport::SystemErrorCases())
    {
        cases.push_back({{system.value, boost::system::system_category()}, system.text});
    }
    for (const Case& c : cases)
    {
        // The code is rendered once by itself and once inside a description, where it comes last
        // and gets no line break after it.
        EXPECT_EQ(c.text, to_string(TagErrorCode(c.code)));
        Core::BaseException error;
        error << TagErrorCode(c.code);
        EXPECT_EQ(UnknownLocation + "Dynamic exception type: Torvex::Core::BaseException\n" + c.text, error.what());
    }
}

TEST(ExceptionTest, LocationAndTraceOnlyLeaveABlankLineBeforeTheTrace)
{
    const int line = __LINE__ + 1;
    const RuntimeException error(TORVEX_THROW_LOCATION);
    const std::string text = error.what();
    // BOOST_CURRENT_FUNCTION names the body of this test, the same function in which the exception
    // is built. With no code, message or path, their line stays empty, which gives the two line
    // breaks before the heading.
    const std::string expectedStart = LocationLine(line) + BOOST_CURRENT_FUNCTION
        + "\nDynamic exception type: Torvex::Core::RuntimeException\n\nStack Trace:\n";
    EXPECT_EQ(expectedStart, text.substr(0, expectedStart.size())) << text;
    // One "module: OFFSET" line per frame follows, and nothing else.
    EXPECT_GT(text.size(), expectedStart.size());
    EXPECT_EQ('\n', text.back());
}

TEST(ExceptionTest, FailingInfoRenderingLeavesLocationAndTypeLines)
{
    Core::BaseException error(TORVEX_THROW_LOCATION);
    error << TagErrorMessage("lost with the rest")
          << TagErrorStackTrace(boost::shared_ptr<IStackTrace>(new FixedTrace("", true)));
    const std::string text = error.what();
    // The infos are rendered as a whole or not at all: the message itself is fine and comes before
    // the trace, but is dropped along with it.
    EXPECT_EQ(std::string::npos, text.find("lost with the rest")) << text;
    EXPECT_NE(std::string::npos, text.find("Throw in function "));
    EXPECT_TRUE(boost::algorithm::ends_with(text, "Dynamic exception type: Torvex::Core::BaseException\n"))
        << text;
}

TEST(ExceptionTest, CopiesShareInfosAndDescription)
{
    FormatException original(TORVEX_THROW_LOCATION);
    original << TagErrorMessage("first");
    const char* text = original.what();
    // Compares addresses, not text: a second call must return the same stored string.
    EXPECT_EQ(text, original.what());

    const FormatException copy(original);
    EXPECT_STREQ(text, copy.what());
    ASSERT_NE(nullptr, boost::get_error_info<TagErrorMessage>(copy));
    EXPECT_EQ("first", *boost::get_error_info<TagErrorMessage>(copy));
    // The copy must refer to the very same trace object and not capture a new one at the place of
    // copying.
    EXPECT_EQ(boost::get_error_info<TagErrorStackTrace>(original)->get(),
              boost::get_error_info<TagErrorStackTrace>(copy)->get());
}

TEST(ExceptionTest, AttachingATagAgainReplacesItsValue)
{
    Core::BaseException error;
    error << TagErrorMessage("old") << TagErrorMessage("new");
    EXPECT_EQ(UnknownLocation + "Dynamic exception type: Torvex::Core::BaseException\nnew", error.what());
}

TEST(ExceptionTest, ThrownExceptionIsCaughtByKindAndCarriesItsInfos)
{
    // A path as the programs make one (wide on Windows), shown in UTF-8.
    const boost::filesystem::path path = CommandLinePath::FromArgument(Utf8ToWide("/tmp/\xC3\xA9t\xC3\xA9"));
    try
    {
        throw FilesystemException(TORVEX_THROW_LOCATION)
            << TagErrorCode(boost::system::error_code(EACCES, boost::system::system_category())) << TagErrorPath(path);
    }
    catch (const Core::BaseException& error)
    {
        // The << operators are applied to a temporary before the throw. The cast shows that the
        // thrown object is still the derived type and was not cut down to its base.
        ASSERT_NE(nullptr, dynamic_cast<const FilesystemException*>(&error));
        // Only the category and value are searched for, as the message before them depends on the
        // system. The bytes C3 A9 are the UTF-8 form of one accented letter, so a path shown in
        // another encoding would not match.
        EXPECT_NE(std::string::npos, std::string(error.what()).find("(system:13): /tmp/\xC3\xA9t\xC3\xA9\n"));
        ASSERT_NE(nullptr, boost::get_error_info<TagErrorStackTrace>(error));
        EXPECT_NE(nullptr, boost::get_error_info<TagErrorStackTrace>(error)->get());
    }
}
