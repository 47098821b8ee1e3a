#include "Pkcs12/Pkcs12Converter.h"

#include "Pkcs12/FipsPolicy.h"
#include "Pkcs12/Pkcs12ContainerReader.h"
#include "Pkcs12/Pkcs12ReadingFailure.h"
#include "Pkcs12/Pkcs12Writer.h"

#include <boost/make_shared.hpp>

namespace Torvex { namespace Pkcs12 {

Core::SimpleBuffer Pkcs12Converter::Convert(Core::ConstBufferDescriptor der, const std::wstring& password,
                                               const std::wstring& newPassword, Crypto::FipsStandard target)
{
    auto reading =
        boost::make_shared<Pkcs12Reading>(Pkcs12ContainerReader::Read(der, password, FipsPolicy::Unrestricted()));
    if (reading->outcome != Pkcs12Reading::Outcome::Compliant)
    {
        reading->contents = Pkcs12Contents();
        ThrowPkcs12ReadingFailure(reading);
    }
    return Pkcs12Writer::Write(reading->contents, newPassword, target);
}

}} // namespace Torvex::Pkcs12
