#pragma once

#include "Utility/Security/IX509CertificateAndPrivateKey.h"
#include "Utility/SimpleBuffer.h"

#include <boost/shared_ptr.hpp>

#include <string>

namespace Torvex { namespace Utility { namespace Security {

class X509CertificateOpenSsl;
class X509KeyOpenSsl;

// A certificate with its chain and its private key, read from or written as PKCS#12.
// Immutable after construction; safe to read from several threads.
class X509CertificateAndPrivateKeyOpenSsl : public IX509CertificateAndPrivateKey
{
public:
    X509CertificateAndPrivateKeyOpenSsl(const boost::shared_ptr<X509CertificateOpenSsl>& certificate,
                                        const boost::shared_ptr<X509KeyOpenSsl>& privateKey);
    ~X509CertificateAndPrivateKeyOpenSsl() override;

    // Opens a PKCS#12 container. An empty password tries no password, then the empty one; a
    // password outside ASCII is tried in the standard form, then once in the byte-wise form of
    // older writers. In FIPS mode each algorithm is checked right before it is used, in the order
    // of OpenSSL 1.0.2 (FipsMode). Not PKCS#12 DER, a wrong password, a refused or unsupported
    // algorithm, undecodable contents: OpenSslCryptographicException with this open's errors
    // (earlier errors of the thread are discarded first). No certificate or no private key:
    // CryptographicException, generic 2. 2^31 bytes or more: CryptographicException, generic 22.
    static boost::shared_ptr<X509CertificateAndPrivateKeyOpenSsl> MakeFromDer(ConstBufferDescriptor der,
                                                                              const std::wstring& password);

    // Writes a container without the chain: keyAlgorithm and certificateAlgorithm are NIDs of
    // password-based encryption schemes or ciphers, 0 for the library's default, -1 for none.
    // In FIPS mode a refused algorithm fails with the refusal. 2048 iterations for the keys and
    // the MAC. Failures: OpenSslCryptographicException.
    SimpleBuffer CreateDer(const std::wstring& password, int keyAlgorithm, int certificateAlgorithm) const;

    boost::shared_ptr<IX509Certificate> GetCertificate() const override;
    boost::shared_ptr<IX509Key> GetPrivateKey() const override;
    SimpleBuffer GetAsPkcs12Der(const std::wstring& password) const override;
    SimpleBuffer GetAsPkcs12DerTripleDes(const std::wstring& password) const override;

private:
    boost::shared_ptr<X509CertificateOpenSsl> certificate;
    boost::shared_ptr<X509KeyOpenSsl> privateKey;
};

}}} // namespace Torvex::Utility::Security
