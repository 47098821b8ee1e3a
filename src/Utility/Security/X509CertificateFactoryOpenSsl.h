/*
 * Declares the OpenSSL-backed form of the certificate factory interface, whose methods take PEM
 * text, DER bytes or a common name and return shared pointers to interfaces.
 */
#pragma once

#include "Utility/Security/IX509CertificateFactory.h"

namespace Torvex { namespace Utility { namespace Security {

// The factory over the OpenSSL classes. Stateless: make it as a local object.
class X509CertificateFactoryOpenSsl : public IX509CertificateFactory
{
public:
    boost::shared_ptr<IX509Certificate> MakeCertificateFromPem(const std::string& pem) override;
    boost::shared_ptr<IX509Certificate> MakeCertificateFromDer(ConstBufferDescriptor der) override;
    boost::shared_ptr<IX509CertificateAndPrivateKey>
    MakeCertificateAndPrivateKeyFromDer(ConstBufferDescriptor der, const std::wstring& password) override;
    boost::shared_ptr<IX509CertificateSigningRequest> MakeSigningRequestFromDer(ConstBufferDescriptor der) override;
    // Request first, key second. MakeSigningRequestFromDer, by contrast, gives back a request
    // alone, with no key beside it.
    boost::tuple<boost::shared_ptr<IX509CertificateSigningRequest>, boost::shared_ptr<IX509Key>>
    MakeSigningRequest(const std::wstring& commonName) override;
};

}}} // namespace Torvex::Utility::Security
