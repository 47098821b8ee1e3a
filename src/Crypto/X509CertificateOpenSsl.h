#pragma once

#include "Crypto/IX509Certificate.h"
#include "Crypto/OpenSslPointer.h"
#include "Core/SimpleBuffer.h"

#include <boost/shared_ptr.hpp>

#include <openssl/x509.h>

#include <string>
#include <vector>

namespace Torvex { namespace Crypto {

// An OpenSSL certificate. Immutable after construction; make it with boost::make_shared.
//
// Ownership: the constructors take the certificate (and the chain's certificates) over at their
// start and set the caller's pointers to NULL. If boost::make_shared fails before the constructor
// ran, the pointers are unchanged and still the caller's to free; a caller that hands over a
// pointer it owns therefore frees it after the call when it is not NULL.
class X509CertificateOpenSsl : public IX509Certificate
{
public:
    // Takes ownership of certificate; no chain.
    explicit X509CertificateOpenSsl(X509*& certificate);
    explicit X509CertificateOpenSsl(detail::OpenSslX509Pointer&& certificate);
    // Takes ownership of certificate and takes every certificate out of chainStack, keeping
    // their order; the emptied stack stays the caller's. A NULL stack means no chain.
    X509CertificateOpenSsl(X509*& certificate, STACK_OF(X509)*& chainStack);
    ~X509CertificateOpenSsl() override;

    // The first certificate in the bytes; anything after it is ignored. Not a certificate:
    // OpenSslCryptographicException.
    static boost::shared_ptr<X509CertificateOpenSsl> MakeFromDer(Core::ConstBufferDescriptor der);
    // The first PEM certificate block in the text. None, or one that does not decode:
    // OpenSslCryptographicException.
    static boost::shared_ptr<X509CertificateOpenSsl> MakeFromPem(const std::string& pem);

    // A new duplicate of the certificate that the caller frees with X509_free.
    X509* GetX509Copy() const;

    std::wstring GetSubjectCommonName() const override;
    std::wstring GetIssuerCommonName() const override;
    // A certificate whose key the library cannot decode: OpenSslCryptographicException.
    boost::shared_ptr<IX509Key> GetPublicKey() const override;
    Core::SimpleBuffer GetAsDerImpl() const override;
    bool HasChain() const override;
    std::vector<boost::shared_ptr<IX509Certificate>> GetChain() const override;

private:
    detail::OpenSslX509Pointer x509;
    bool hasChain;
    std::vector<boost::shared_ptr<IX509Certificate>> chain;
};

}} // namespace Torvex::Crypto
