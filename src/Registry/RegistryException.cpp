#include "Registry/RegistryException.h"

#include "Registry/RegistryErrorInfo.h"

namespace Torvex { namespace Registry {

RegistryException::RegistryException(const Core::ThrowLocation& location, const boost::system::error_code& error,
                                     const std::wstring& keyPath, const std::wstring& valueName)
    : Core::TracedException(location), keyPath_(keyPath), valueName_(valueName)
{
    *this << Core::TagErrorCode(error) << TagRegistryKey(keyPath) << TagRegistryValue(valueName);
}

}} // namespace Torvex::Registry
