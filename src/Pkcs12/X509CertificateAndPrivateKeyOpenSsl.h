#pragma once

#include "Pkcs12/IX509CertificateAndPrivateKey.h"
#include "Pkcs12/Pkcs12Reading.h"
#include "Core/SimpleBuffer.h"

#include <boost/shared_ptr.hpp>

#include <string>

namespace Torvex {

namespace Crypto {
class X509CertificateOpenSsl;
class X509KeyOpenSsl;
} // namespace Crypto

namespace Pkcs12 {

// A certificate with its chain and its private key, read from or written as PKCS#12.
// Immutable after construction; safe to read from several threads.
class X509CertificateAndPrivateKeyOpenSsl : public IX509CertificateAndPrivateKey
{
public:
    X509CertificateAndPrivateKeyOpenSsl(const boost::shared_ptr<Crypto::X509CertificateOpenSsl>& certificate,
                                        const boost::shared_ptr<Crypto::X509KeyOpenSsl>& privateKey);
    ~X509CertificateAndPrivateKeyOpenSsl() override;

    // Opens a PKCS#12 container with Pkcs12ContainerReader under the process's FIPS policy
    // (FipsPolicy::Current); what does not open throws as ThrowPkcs12ReadingFailure says. 2^31
    // bytes or more: CryptographicException, generic 22.
    static boost::shared_ptr<X509CertificateAndPrivateKeyOpenSsl> MakeFromDer(Core::ConstBufferDescriptor der,
                                                                              const std::wstring& password);

    // Writes a container without the chain: keyAlgorithm and certificateAlgorithm are NIDs of
    // password-based encryption schemes or ciphers, 0 for the library's default, -1 for none.
    // In FIPS mode a refused algorithm fails with the refusal. 2048 iterations for the keys and
    // the MAC. Failures: OpenSslCryptographicException.
    Core::SimpleBuffer CreateDer(const std::wstring& password, int keyAlgorithm, int certificateAlgorithm) const;

    boost::shared_ptr<Crypto::IX509Certificate> GetCertificate() const override;
    boost::shared_ptr<Crypto::IX509Key> GetPrivateKey() const override;
    Core::SimpleBuffer GetAsPkcs12Der(const std::wstring& password) const override;
    Core::SimpleBuffer GetAsPkcs12DerTripleDes(const std::wstring& password) const override;

    // How MakeFromDer read it (its listing); NULL for an object made otherwise.
    const Pkcs12Reading* GetReading() const { return reading.get(); }

private:
    boost::shared_ptr<Crypto::X509CertificateOpenSsl> certificate;
    boost::shared_ptr<Crypto::X509KeyOpenSsl> privateKey;
    boost::shared_ptr<const Pkcs12Reading> reading;
};

} // namespace Pkcs12
} // namespace Torvex
