/*
 * Provides the error category that gives registry result numbers their message texts.
 * MakeRegistryErrorCode on POSIX pairs a number with this category, and the text is looked up only
 * when a message is asked for. The category has no state beyond its identity.
 */
#include "Registry/RegistryErrorCategory.h"

#include <string>

namespace Torvex { namespace Registry {

namespace {

// Boost's category base has a public non-virtual destructor; the one instance is static and
// never deleted through a base pointer.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wnon-virtual-dtor"
class RegistryErrorCategoryImpl : public boost::system::error_category
{
public:
    const char* name() const noexcept override { return "registry"; }

    std::string message(int value) const override
    {
        switch (value)
        {
        case RegistryResult::Success:
            return "The operation completed successfully.";
        case RegistryResult::FileNotFound:
            return "The system cannot find the file specified.";
        case RegistryResult::AccessDenied:
            return "Access is denied.";
        // The bare numbers in this switch have no constant in RegistryResult; they only have a
        // text here.
        case 6:
            return "The handle is invalid.";
        case 8:
            return "Not enough memory resources are available to process this command.";
        case 87:
            return "The parameter is incorrect.";
        case RegistryResult::BadFileType:
            return "The file type being saved or retrieved has been blocked.";
        case RegistryResult::MoreData:
            return "More data is available.";
        case RegistryResult::BadDatabase:
            return "The configuration registry database is corrupt.";
        case 1010:
            return "The configuration registry key is invalid.";
        // Keeps the number visible when there is no text for it: 1234 gives "Unknown registry
        // error 1234."
        default:
            return "Unknown registry error " + std::to_string(value) + ".";
        }
    }
};
#pragma GCC diagnostic pop

} // namespace

const boost::system::error_category& GetRegistryErrorCategory()
{
    // Built on the first call, which C++ makes thread-safe for a local static. Error codes refer
    // to their category by address and compare it that way, so every caller must get this same
    // object.
    static const RegistryErrorCategoryImpl category;
    return category;
}

}} // namespace Torvex::Registry
