/*
 * Attaches the error code, key path and value name of a failed registry operation to the exception
 * as boost error infos, and builds the description from the key and value infos.
 */
#include "Registry/RegistryException.h"

#include "Registry/RegistryErrorInfo.h"

#include <boost/exception/get_error_info.hpp>

namespace Torvex { namespace Registry {

RegistryException::RegistryException(const Core::ThrowLocation& location, const boost::system::error_code& error,
                                     const std::wstring& keyPath, const std::wstring& valueName)
    : Core::TracedException(location), keyPath_(keyPath), valueName_(valueName)
{
    *this << Core::TagErrorCode(error) << TagRegistryKey(keyPath) << TagRegistryValue(valueName);
}

std::string RegistryException::DescribeOwnInfos() const
{
    std::string infos;
    // get_error_info returns null for an info that is not attached; that part is then skipped, and
    // with neither present the text is empty.
    if (const auto* key = boost::get_error_info<TagRegistryKey>(*this))
    {
        infos += to_string(TagRegistryKey(*key));
    }
    if (const auto* value = boost::get_error_info<TagRegistryValue>(*this))
    {
        infos += to_string(TagRegistryValue(*value));
    }
    return infos;
}

}} // namespace Torvex::Registry
