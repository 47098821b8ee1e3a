/*
 * Gives callers the certificate factory interface backed by OpenSSL. Results come back as shared
 * pointers to interfaces, so code using them need not name the classes behind them.
 */
#pragma once

#include "Pkcs12/IX509CertificateFactory.h"

namespace Torvex { namespace Pkcs12 {

// The factory over the OpenSSL classes. Stateless: make it as a local object.
class X509CertificateFactoryOpenSsl : public IX509CertificateFactory
{
public:
    boost::shared_ptr<Crypto::IX509Certificate> MakeCertificateFromPem(const std::string& pem) override;
    boost::shared_ptr<Crypto::IX509Certificate> MakeCertificateFromDer(Core::ConstBufferDescriptor der) override;
    boost::shared_ptr<IX509CertificateAndPrivateKey>
    MakeCertificateAndPrivateKeyFromDer(Core::ConstBufferDescriptor der, const std::wstring& password) override;
    boost::shared_ptr<Crypto::IX509CertificateSigningRequest> MakeSigningRequestFromDer(Core::ConstBufferDescriptor der) override;
    // The request comes first, the key second. The caller must keep the key, as the factory holds
    // on to nothing.
    boost::tuple<boost::shared_ptr<Crypto::IX509CertificateSigningRequest>, boost::shared_ptr<Crypto::IX509Key>>
    MakeSigningRequest(const std::wstring& commonName) override;
};

}} // namespace Torvex::Pkcs12
