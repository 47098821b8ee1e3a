#pragma once

#include "Core/SimpleBuffer.h"

#include <boost/noncopyable.hpp>
#include <boost/shared_ptr.hpp>

#include <string>

namespace Torvex {

namespace Crypto {
class IX509Certificate;
class IX509Key;
} // namespace Crypto

namespace Pkcs12 {

// A certificate (with its chain) and its private key, as a PKCS#12 container holds them.
class IX509CertificateAndPrivateKey : private boost::noncopyable
{
public:
    virtual ~IX509CertificateAndPrivateKey() = default;

    virtual boost::shared_ptr<Crypto::IX509Certificate> GetCertificate() const = 0;
    virtual boost::shared_ptr<Crypto::IX509Key> GetPrivateKey() const = 0;
    // A new container with the library's default algorithms; an empty password encrypts nothing.
    // The chain is not written.
    virtual Core::SimpleBuffer GetAsPkcs12Der(const std::wstring& password) const = 0;
    // The same with triple DES (pbeWithSHA1And3-KeyTripleDES-CBC) for key and certificate.
    virtual Core::SimpleBuffer GetAsPkcs12DerTripleDes(const std::wstring& password) const = 0;
};

}} // namespace Torvex::Pkcs12
