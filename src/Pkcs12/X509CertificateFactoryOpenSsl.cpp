/*
 * Hands each request on to a static maker of the OpenSSL class that does the work and returns the
 * result as its interface. Nothing is checked, cached or caught here, so exceptions from those
 * makers reach the caller unchanged.
 */
#include "Pkcs12/X509CertificateFactoryOpenSsl.h"

#include "Pkcs12/X509CertificateAndPrivateKeyOpenSsl.h"
#include "Crypto/X509CertificateOpenSsl.h"
#include "Crypto/X509CertificateSigningRequestOpenSsl.h"
#include "Crypto/X509KeyOpenSsl.h"

namespace Torvex { namespace Pkcs12 {

boost::shared_ptr<Crypto::IX509Certificate> X509CertificateFactoryOpenSsl::MakeCertificateFromPem(const std::string& pem)
{
    return Crypto::X509CertificateOpenSsl::MakeFromPem(pem);
}

boost::shared_ptr<Crypto::IX509Certificate> X509CertificateFactoryOpenSsl::MakeCertificateFromDer(Core::ConstBufferDescriptor der)
{
    return Crypto::X509CertificateOpenSsl::MakeFromDer(der);
}

boost::shared_ptr<IX509CertificateAndPrivateKey>
X509CertificateFactoryOpenSsl::MakeCertificateAndPrivateKeyFromDer(Core::ConstBufferDescriptor der,
                                                                   const std::wstring& password)
{
    return X509CertificateAndPrivateKeyOpenSsl::MakeFromDer(der, password);
}

boost::shared_ptr<Crypto::IX509CertificateSigningRequest>
X509CertificateFactoryOpenSsl::MakeSigningRequestFromDer(Core::ConstBufferDescriptor der)
{
    return Crypto::X509CertificateSigningRequestOpenSsl::MakeFromDer(der);
}

boost::tuple<boost::shared_ptr<Crypto::IX509CertificateSigningRequest>, boost::shared_ptr<Crypto::IX509Key>>
X509CertificateFactoryOpenSsl::MakeSigningRequest(const std::wstring& commonName)
{
    const auto made = Crypto::X509CertificateSigningRequestOpenSsl::Make(commonName);
    // make_tuple takes its element types from its arguments, so both pointers are converted to
    // their interfaces first to give the declared return type; the request stays first and the key
    // second.
    return boost::make_tuple(boost::shared_ptr<Crypto::IX509CertificateSigningRequest>(boost::get<0>(made)),
                             boost::shared_ptr<Crypto::IX509Key>(boost::get<1>(made)));
}

}} // namespace Torvex::Pkcs12
