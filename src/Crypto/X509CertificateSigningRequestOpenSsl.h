#pragma once

#include "Crypto/IX509CertificateSigningRequest.h"
#include "Crypto/OpenSslPointer.h"
#include "Core/SimpleBuffer.h"

#include <boost/shared_ptr.hpp>
#include <boost/tuple/tuple.hpp>

#include <openssl/x509.h>

#include <string>

namespace Torvex { namespace Crypto {

class X509KeyOpenSsl;

// An OpenSSL PKCS#10 request. Immutable after construction; make it with boost::make_shared.
//
// Failures of the OpenSSL calls throw CryptographicException whose error code is the newest
// queued OpenSSL error; the queue is left for the thread's next reader.
class X509CertificateSigningRequestOpenSsl : public IX509CertificateSigningRequest
{
public:
    // Takes ownership of request at the constructor's start and sets the caller's pointer to
    // NULL. If boost::make_shared fails before the constructor ran, the pointer is unchanged and
    // still the caller's.
    explicit X509CertificateSigningRequestOpenSsl(X509_REQ*& request);
    explicit X509CertificateSigningRequestOpenSsl(detail::OpenSslX509ReqPointer&& request);
    ~X509CertificateSigningRequestOpenSsl() override;

    // A new 2048-bit RSA key and a version 1 request for it, subject one common name, signed with
    // SHA-1. The name must have 1 to 64 characters. Returns the request, then the private key.
    static boost::tuple<boost::shared_ptr<X509CertificateSigningRequestOpenSsl>, boost::shared_ptr<X509KeyOpenSsl>>
    Make(const std::wstring& commonName);
    // Reads a DER request without checking its signature.
    static boost::shared_ptr<X509CertificateSigningRequestOpenSsl> MakeFromDer(Core::ConstBufferDescriptor der);

    // A request whose key the library cannot decode: CryptographicException.
    boost::shared_ptr<IX509Key> GetPublicKey() const override;
    Core::SimpleBuffer GetAsDerImpl() const override;

private:
    detail::OpenSslX509ReqPointer request;
};

}} // namespace Torvex::Crypto
