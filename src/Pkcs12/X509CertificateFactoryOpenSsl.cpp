#include "Pkcs12/X509CertificateFactoryOpenSsl.h"

#include "Pkcs12/X509CertificateAndPrivateKeyOpenSsl.h"
#include "Utility/Security/X509CertificateOpenSsl.h"
#include "Utility/Security/X509CertificateSigningRequestOpenSsl.h"
#include "Utility/Security/X509KeyOpenSsl.h"

namespace Torvex { namespace Pkcs12 {

boost::shared_ptr<Utility::Security::IX509Certificate> X509CertificateFactoryOpenSsl::MakeCertificateFromPem(const std::string& pem)
{
    return Utility::Security::X509CertificateOpenSsl::MakeFromPem(pem);
}

boost::shared_ptr<Utility::Security::IX509Certificate> X509CertificateFactoryOpenSsl::MakeCertificateFromDer(Utility::ConstBufferDescriptor der)
{
    return Utility::Security::X509CertificateOpenSsl::MakeFromDer(der);
}

boost::shared_ptr<IX509CertificateAndPrivateKey>
X509CertificateFactoryOpenSsl::MakeCertificateAndPrivateKeyFromDer(Utility::ConstBufferDescriptor der,
                                                                   const std::wstring& password)
{
    return X509CertificateAndPrivateKeyOpenSsl::MakeFromDer(der, password);
}

boost::shared_ptr<Utility::Security::IX509CertificateSigningRequest>
X509CertificateFactoryOpenSsl::MakeSigningRequestFromDer(Utility::ConstBufferDescriptor der)
{
    return Utility::Security::X509CertificateSigningRequestOpenSsl::MakeFromDer(der);
}

boost::tuple<boost::shared_ptr<Utility::Security::IX509CertificateSigningRequest>, boost::shared_ptr<Utility::Security::IX509Key>>
X509CertificateFactoryOpenSsl::MakeSigningRequest(const std::wstring& commonName)
{
    const auto made = Utility::Security::X509CertificateSigningRequestOpenSsl::Make(commonName);
    return boost::make_tuple(boost::shared_ptr<Utility::Security::IX509CertificateSigningRequest>(boost::get<0>(made)),
                             boost::shared_ptr<Utility::Security::IX509Key>(boost::get<1>(made)));
}

}} // namespace Torvex::Pkcs12
