#pragma once

#include "Core/SimpleBuffer.h"

#include <boost/noncopyable.hpp>
#include <boost/shared_ptr.hpp>
#include <boost/tuple/tuple.hpp>

#include <string>

namespace Torvex {

namespace Crypto {
class IX509Certificate;
class IX509CertificateSigningRequest;
class IX509Key;
} // namespace Crypto

namespace Pkcs12 {

class IX509CertificateAndPrivateKey;

// Makes the objects of the cryptography layer from encoded input.
class IX509CertificateFactory : private boost::noncopyable
{
public:
    virtual ~IX509CertificateFactory() = default;

    virtual boost::shared_ptr<Crypto::IX509Certificate> MakeCertificateFromPem(const std::string& pem) = 0;
    virtual boost::shared_ptr<Crypto::IX509Certificate> MakeCertificateFromDer(Core::ConstBufferDescriptor der) = 0;
    // Opens a PKCS#12 container (DER) with its password.
    virtual boost::shared_ptr<IX509CertificateAndPrivateKey>
    MakeCertificateAndPrivateKeyFromDer(Core::ConstBufferDescriptor der, const std::wstring& password) = 0;
    virtual boost::shared_ptr<Crypto::IX509CertificateSigningRequest> MakeSigningRequestFromDer(Core::ConstBufferDescriptor der) = 0;
    // A new key and a signing request for it; the request first.
    virtual boost::tuple<boost::shared_ptr<Crypto::IX509CertificateSigningRequest>, boost::shared_ptr<Crypto::IX509Key>>
    MakeSigningRequest(const std::wstring& commonName) = 0;
};

}} // namespace Torvex::Pkcs12
