/*
 * Gives zlib and minizip result numbers their texts and translates them for Boost.System. Both
 * translations read errno themselves, so it must still hold what the library call left there. A
 * number without a text of its own yields "unknown error".
 */
#include "Archive/ErrorCategoryZlib.h"

#include <cerrno>

namespace Torvex { namespace Archive {

namespace {

// zlib's Z_ERRNO and minizip's ZIP_ERRNO share this value.
constexpr int ResultErrno = -1;

} // namespace

const char* ErrorCategoryZlib::name() const noexcept
{
    return "zlib";
}

std::string ErrorCategoryZlib::message(int value) const
{
    switch (value)
    {
    case 0: return "Ok";
    case -1: return "Error to be found in errno";
    case -2: return "Stream error";
    case -3: return "Data error";
    case -4: return "Memory error";
    case -5: return "Buffer error";
    case -6: return "Version error";
    case -100: return "End of list file";
    case -102: return "Invalid parameter";
    case -103: return "Bad zip file";
    case -104: return "Internal Error";
    case -105: return "CRC error";
    default: return "unknown error";
    }
}

boost::system::error_condition ErrorCategoryZlib::default_error_condition(int value) const noexcept
{
    const int savedErrno = errno;
    if (value == ResultErrno && savedErrno != 0)
    {
        return boost::system::error_condition(savedErrno, boost::system::generic_category());
    }
    return boost::system::error_condition(value, *this);
}

boost::system::error_code MakeZipErrorCode(int result)
{
    // One copy of errno serves both the test and the returned code. With result -1, an errno of 28
    // gives code 28 in the generic category, while an errno of 0 gives -1 in this category.
    const int savedErrno = errno;
    if (result == ResultErrno && savedErrno != 0)
    {
        return boost::system::error_code(savedErrno, boost::system::generic_category());
    }
    return boost::system::error_code(result, ErrorCategoryZlib::Instance());
}

}} // namespace Torvex::Archive
