/*
 * Pins down the text that what() returns for the exception classes: the throw location, the
 * dynamic type, the attached values in order, and a nested exception indented below them. Each
 * test attaches values with operator<<, takes the text and searches it for exact fragments, so
 * line feeds and missing separators count. The text is fixed at the first what(), so values have
 * to be attached before it.
 */
#include "Registry/RegistryErrorInfo.h"
#include "Utility/ConfigurationErrorsException.h"
#include "Utility/FilesystemException.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <string>

using namespace Torvex;
using namespace Torvex::Utility;

namespace {

std::string LocationLine(int line)
{
    return std::string(__FILE__) + "(" + std::to_string(line) + "): Throw in function ";
}

} // namespace

TEST(ExceptionTest, FilesystemExceptionRendersCodeThenPathOnOneLine)
{
    // The location is captured on the next line, hence the + 1. The two lines must stay together.
    const int line = __LINE__ + 1;
    FilesystemException error(TORVEX_THROW_LOCATION);
    error << TagErrorCode(boost::system::error_code(ENOENT, boost::system::generic_category()))
          << TagErrorPath(boost::filesystem::path("/tmp/missing"));
    const std::string text = error.what();

    // Position 0 means that the text begins with the location, not merely that it contains it.
    EXPECT_EQ(0u, text.find(LocationLine(line))) << text;
    EXPECT_NE(std::string::npos, text.find("\nDynamic exception type: Torvex::Utility::FilesystemException\n"));
    // The path follows the error code with no separator, and the line feed comes after the path.
    EXPECT_NE(std::string::npos, text.find("\nNo such file or directory (generic:2)/tmp/missing\nStack Trace:\n"))
        << text;
}

TEST(ExceptionTest, DescriptionIsCachedAtFirstWhat)
{
    FilesystemException error(TORVEX_THROW_LOCATION);
    // Kept as a string, so the later comparison is with the text as it was and not with a buffer
    // that could have changed.
    const std::string first = error.what();
    error << TagErrorMessage("added later");
    EXPECT_EQ(first, error.what());
    EXPECT_EQ(std::string::npos, first.find("added later"));
}

TEST(ExceptionTest, NestedExceptionIsIndentedAfterOuterInfos)
{
    std::exception_ptr inner;
    try
    {
        // Thrown and caught because std::current_exception() returns an exception only while one
        // is being handled.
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
    // The two spaces after the line feed are the indentation of the nested text.
    const auto nested = text.find("[boost::errinfo_nested_exception_*] = \n  ");
    ASSERT_NE(std::string::npos, message) << text;
    ASSERT_NE(std::string::npos, nested) << text;
    EXPECT_LT(message, nested);
    EXPECT_NE(std::string::npos, text.find("\n  Dynamic exception type: Torvex::Utility::FilesystemException\n"))
        << text;
}

TEST(ExceptionTest, RegistryNamesEndWithLineFeeds)
{
    // Built without a throw location, which is why the text opens with the "Throw location
    // unknown" line.
    Core::BaseException error;
    error << Core::TagErrorCode(boost::system::error_code(2, boost::system::generic_category()))
          << Registry::TagRegistryKey(L"HKEY_LOCAL_MACHINE\\Software\\Torvex")
          << Registry::TagRegistryValue(L"NUVCertFile");
    const std::string text = error.what();
    EXPECT_EQ(0u, text.find("Throw location unknown (consider using BOOST_THROW_EXCEPTION)\n"));
    // Key and value each end in a line feed, while the error code runs straight into the key. The
    // search starts at "(generic:2)", so the system's wording for code 2 does not matter.
    EXPECT_NE(std::string::npos,
              text.find("(generic:2)HKEY_LOCAL_MACHINE\\Software\\Torvex\nNUVCertFile\n"))
        << text;
}
