#include "Pkcs12/Pkcs12Converter.h"

#include "Pkcs12/FipsPolicy.h"
#include "Pkcs12/Pkcs12ContainerReader.h"
#include "Pkcs12/Pkcs12ReadingFailure.h"
#include "Utility/ErrorInfo.h"
#include "Utility/Security/CryptographicException.h"

#include <boost/make_shared.hpp>
#include <boost/system/error_code.hpp>

#include <cerrno>

namespace Torvex { namespace Pkcs12 {

Utility::SimpleBuffer Pkcs12Converter::Convert(Utility::ConstBufferDescriptor der, const std::wstring& password,
                                               const std::wstring& newPassword, Utility::Security::FipsStandard target,
                                               int iterations)
{
    auto reading = boost::make_shared<Pkcs12Reading>(Pkcs12ContainerReader::Read(
        der, password, FipsPolicy::Unrestricted(), Pkcs12ContainerReader::Extent::Everything));
    if (reading->outcome != Pkcs12Reading::Outcome::Compliant)
    {
        reading->contents = Pkcs12Contents();
        ThrowPkcs12ReadingFailure(reading);
    }
    const std::vector<std::string>& uncarried = reading->contents.uncarried;
    if (!uncarried.empty())
    {
        std::string lost;
        for (const std::string& what : uncarried)
        {
            lost += (lost.empty() ? "" : "; ") + what;
        }
        throw Utility::CryptographicException(TORVEX_THROW_LOCATION)
            << Utility::TagErrorCode(boost::system::error_code(EINVAL, boost::system::generic_category()))
            << Utility::TagOperatorReason("the copy would lose: " + lost);
    }
    return Pkcs12Writer::Write(reading->contents, newPassword, target, iterations);
}

}} // namespace Torvex::Pkcs12
