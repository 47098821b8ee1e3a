#include "Registry/RegistryException.h"

#include "Core/ErrorInfo.h"

#include <gtest/gtest.h>

#include <boost/system/error_code.hpp>

#include <stdexcept>
#include <string>

using Torvex::Registry::RegistryException;

namespace {

RegistryException MakeError(const std::wstring& key, const std::wstring& value)
{
    return RegistryException(TORVEX_THROW_LOCATION, boost::system::error_code(2, boost::system::generic_category()),
                             key, value);
}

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

} // namespace

// The key path and the value name follow the stack trace, each on a line of its own, and come
// before a nested exception.
TEST(RegistryExceptionTest, NamesFollowTheStackTraceAndPrecedeTheNestedException)
{
    RegistryException error = MakeError(L"HKEY_LOCAL_MACHINE\\Software\\Torvex", L"NUVCertFile");
    error << Torvex::Core::TagNestedException(CaughtRuntimeError());
    const std::string text = error.what();
    const auto code = text.find("(generic:2)");
    const auto trace = text.find("Stack Trace:\n");
    const auto names = text.find("\nHKEY_LOCAL_MACHINE\\Software\\Torvex\nNUVCertFile\n[boost::errinfo_nested_exception_*]");
    ASSERT_NE(std::string::npos, code) << text;
    ASSERT_NE(std::string::npos, trace) << text;
    ASSERT_NE(std::string::npos, names) << text;
    EXPECT_LT(code, trace);
    EXPECT_LT(trace, names);
    EXPECT_NE(std::string::npos, text.find("Dynamic exception type: ")) << text;
}

// Names come from outside (a key path read from a file, a value name from the caller): control
// characters in them never reach the description raw.
TEST(RegistryExceptionTest, NamesAreEscaped)
{
    const std::string text = MakeError(L"HKEY_CURRENT_USER\\Soft\x1b[2Jware", L"Value\rName").what();
    EXPECT_EQ(std::string::npos, text.find('\x1b')) << text;
    EXPECT_EQ(std::string::npos, text.find('\r')) << text;
    EXPECT_NE(std::string::npos, text.find("HKEY_CURRENT_USER\\Soft")) << text;
}
