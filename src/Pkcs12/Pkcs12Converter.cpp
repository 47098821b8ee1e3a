/*
 * Copies a container under new protection: it reads the whole source without restrictions, stops
 * if that fails or if something could not be carried over, and only then hands the contents to the
 * writer.
 */
#include "Pkcs12/Pkcs12Converter.h"

#include "Pkcs12/FipsPolicy.h"
#include "Pkcs12/Pkcs12ContainerReader.h"
#include "Pkcs12/Pkcs12ReadingFailure.h"
#include "Core/ErrorInfo.h"
#include "Crypto/CryptographicException.h"

#include <boost/make_shared.hpp>
#include <boost/system/error_code.hpp>

#include <cerrno>

namespace Torvex { namespace Pkcs12 {

Core::SimpleBuffer Pkcs12Converter::Convert(Core::ConstBufferDescriptor der, const std::wstring& password,
                                               const std::wstring& newPassword, Crypto::FipsStandard target,
                                               int iterations)
{
    auto reading = boost::make_shared<Pkcs12Reading>(Pkcs12ContainerReader::Read(
        der, password, FipsPolicy::Unrestricted(), Pkcs12ContainerReader::Extent::Everything));
    // A container that decrypts but lacks a key or its matching certificate also ends here, since
    // the reader does not call it compliant.
    if (reading->outcome != Pkcs12Reading::Outcome::Compliant)
    {
        // Drops the keys and certificates first, so that they do not travel with the reported
        // failure.
        reading->contents = Pkcs12Contents();
        ThrowPkcs12ReadingFailure(reading);
    }
    const std::vector<std::string>& uncarried = reading->contents.uncarried;
    if (!uncarried.empty())
    {
        std::string lost;
        for (const std::string& what : uncarried)
        {
            // Two entries a and b are joined as "a; b", with no separator before the first.
            lost += (lost.empty() ? "" : "; ") + what;
        }
        throw Crypto::CryptographicException(TORVEX_THROW_LOCATION)
            << Core::TagErrorCode(boost::system::error_code(EINVAL, boost::system::generic_category()))
            << Core::TagOperatorReason("the copy would lose: " + lost);
    }
    return Pkcs12Writer::Write(reading->contents, newPassword, target, iterations);
}

}} // namespace Torvex::Pkcs12
