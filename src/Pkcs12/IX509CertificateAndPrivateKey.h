#pragma once

#include "Utility/SimpleBuffer.h"

#include <boost/noncopyable.hpp>
#include <boost/shared_ptr.hpp>

#include <string>

namespace Torvex {

namespace Utility { namespace Security {
class IX509Certificate;
class IX509Key;
}} // namespace Utility::Security

namespace Pkcs12 {

// A certificate (with its chain) and its private key, as a PKCS#12 container holds them.
class IX509CertificateAndPrivateKey : private boost::noncopyable
{
public:
    virtual ~IX509CertificateAndPrivateKey() = default;

    virtual boost::shared_ptr<Utility::Security::IX509Certificate> GetCertificate() const = 0;
    virtual boost::shared_ptr<Utility::Security::IX509Key> GetPrivateKey() const = 0;
    // A new container with the library's default algorithms; an empty password encrypts nothing.
    // The chain is not written.
    virtual Utility::SimpleBuffer GetAsPkcs12Der(const std::wstring& password) const = 0;
    // The same with triple DES (pbeWithSHA1And3-KeyTripleDES-CBC) for key and certificate.
    virtual Utility::SimpleBuffer GetAsPkcs12DerTripleDes(const std::wstring& password) const = 0;
};

}} // namespace Torvex::Pkcs12
