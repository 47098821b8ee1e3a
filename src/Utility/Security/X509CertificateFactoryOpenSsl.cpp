/*
 * Implements the certificate factory by passing each call to the static maker functions of the
 * OpenSSL-backed classes. The parsing, key generation and error handling are theirs: nothing is
 * checked, caught or stored here, so their failures reach the caller unchanged. Callers get
 * interface pointers only and do not depend on the concrete types.
 */
#include "Utility/Security/X509CertificateFactoryOpenSsl.h"

#include "Utility/Security/X509CertificateAndPrivateKeyOpenSsl.h"
#include "Utility/Security/X509CertificateOpenSsl.h"
#include "Utility/Security/X509CertificateSigningRequestOpenSsl.h"
#include "Utility/Security/X509KeyOpenSsl.h"

namespace Torvex { namespace Utility { namespace Security {

boost::shared_ptr<IX509Certificate> X509CertificateFactoryOpenSsl::MakeCertificateFromPem(const std::string& pem)
{
    return X509CertificateOpenSsl::MakeFromPem(pem);
}

boost::shared_ptr<IX509Certificate> X509CertificateFactoryOpenSsl::MakeCertificateFromDer(ConstBufferDescriptor der)
{
    return X509CertificateOpenSsl::MakeFromDer(der);
}

boost::shared_ptr<IX509CertificateAndPrivateKey>
X509CertificateFactoryOpenSsl::MakeCertificateAndPrivateKeyFromDer(ConstBufferDescriptor der,
                                                                   const std::wstring& password)
{
    return X509CertificateAndPrivateKeyOpenSsl::MakeFromDer(der, password);
}

boost::shared_ptr<IX509CertificateSigningRequest>
X509CertificateFactoryOpenSsl::MakeSigningRequestFromDer(ConstBufferDescriptor der)
{
    return X509CertificateSigningRequestOpenSsl::MakeFromDer(der);
}

boost::tuple<boost::shared_ptr<IX509CertificateSigningRequest>, boost::shared_ptr<IX509Key>>
X509CertificateFactoryOpenSsl::MakeSigningRequest(const std::wstring& commonName)
{
    // Element 0 is the request and element 1 the key, the order the declared return type fixes.
    // Both are converted to interface pointers one by one before the tuple is rebuilt.
    const auto made = X509CertificateSigningRequestOpenSsl::Make(commonName);
    return boost::make_tuple(boost::shared_ptr<IX509CertificateSigningRequest>(boost::get<0>(made)),
                             boost::shared_ptr<IX509Key>(boost::get<1>(made)));
}

}}} // namespace Torvex::Utility::Security
