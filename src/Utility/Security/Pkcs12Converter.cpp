/*
 * Chains the container reader and the writer into one call that re-encrypts a container.
 */
#include "Utility/Security/Pkcs12Converter.h"

#include "Utility/Security/Pkcs12ContainerReader.h"
#include "Utility/Security/Pkcs12Contents.h"
#include "Utility/Security/Pkcs12Writer.h"

namespace Torvex { namespace Utility { namespace Security {

SimpleBuffer Pkcs12Converter::Convert(ConstBufferDescriptor der, const std::wstring& password,
                                      const std::wstring& newPassword, FipsStandard target)
{
    // Open either returns contents or throws, so nothing is written after a failed open.
    return Pkcs12Writer::Write(Pkcs12ContainerReader::Open(der, password), newPassword, target);
}

}}} // namespace Torvex::Utility::Security
