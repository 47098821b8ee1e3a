/*
 * Turns PKCS#12 bytes into a shared certificate and key pair and back. MakeFromDer has
 * Pkcs12ContainerReader open the bytes and hands the raw OpenSSL objects over to wrappers.
 * CreateDer asks FipsMode about both algorithms, builds a container and copies its DER out of a
 * memory BIO. The two GetAs methods pick algorithm numbers by whether the password is empty and
 * leave the rest to CreateDer.
 */
#include "Utility/Security/X509CertificateAndPrivateKeyOpenSsl.h"

#include "Utility/Security/CryptographicException.h"
#include "Utility/Security/FipsMode.h"
#include "Utility/Security/OpenSslError.h"
#include "Utility/Security/OpenSslManager.h"
#include "Utility/Security/OpenSslMemoryBio.h"
#include "Utility/Security/Pkcs12ContainerReader.h"
#include "Utility/Security/Pkcs12Password.h"
#include "Utility/Security/X509CertificateOpenSsl.h"
#include "Utility/Security/X509KeyOpenSsl.h"

#include <boost/make_shared.hpp>
#include <boost/system/error_code.hpp>

#include <openssl/err.h>
#include <openssl/pkcs12.h>

#include <cerrno>
#include <memory>

namespace Torvex { namespace Utility { namespace Security {

namespace {

const OpenSslManager& openSslManager = OpenSslManager::Instance();

using Pkcs12Pointer = std::unique_ptr<PKCS12, detail::OpenSslDeleter<PKCS12_free>>;

constexpr int iterations = 2048;

} // namespace

X509CertificateAndPrivateKeyOpenSsl::X509CertificateAndPrivateKeyOpenSsl(
    const boost::shared_ptr<X509CertificateOpenSsl>& certificateWithChain,
    const boost::shared_ptr<X509KeyOpenSsl>& key)
    : certificate(certificateWithChain), privateKey(key)
{
}

X509CertificateAndPrivateKeyOpenSsl::~X509CertificateAndPrivateKeyOpenSsl() = default;

boost::shared_ptr<X509CertificateAndPrivateKeyOpenSsl>
X509CertificateAndPrivateKeyOpenSsl::MakeFromDer(ConstBufferDescriptor der, const std::wstring& password)
{
    Pkcs12Contents contents = Pkcs12ContainerReader::Open(der, password);
    // Both parts are required; when both are missing, the key is the one reported.
    if (contents.key == nullptr || contents.certificate == nullptr)
    {
        throw CryptographicException(TORVEX_THROW_LOCATION)
            << TagErrorCode(boost::system::error_code(ENOENT, boost::system::generic_category()))
            << TagOperatorReason(contents.key == nullptr ? "holds no private key" : "holds no certificate");
    }

    // Built before the certificate is released below, so that a throw here leaves the certificate
    // with `contents`, which frees it.
    const auto key = boost::make_shared<X509KeyOpenSsl>(std::move(contents.key));
    // The constructor takes the certificate and empties the chain stack, which stays ours; when
    // make_shared fails before the constructor ran, the certificate is still ours to free.
    X509* x509 = contents.certificate.release();
    STACK_OF(X509)* chain = contents.chain.get();
    boost::shared_ptr<X509CertificateOpenSsl> wrapped;
    try
    {
        wrapped = boost::make_shared<X509CertificateOpenSsl>(x509, chain);
    }
    catch (...)
    {
        X509_free(x509);
        throw;
    }
    return boost::make_shared<X509CertificateAndPrivateKeyOpenSsl>(wrapped, key);
}

SimpleBuffer X509CertificateAndPrivateKeyOpenSsl::CreateDer(const std::wstring& password, int keyAlgorithm,
                                                            int certificateAlgorithm) const
{
    // Drops errors left by earlier calls on this thread, so those queued at a throw below come
    // from this one.
    ERR_clear_error();
    if (!FipsMode::CheckPasswordBasedEncryption(keyAlgorithm, FipsAlgorithmUse::KeyBagEncryption) ||
        !FipsMode::CheckPasswordBasedEncryption(certificateAlgorithm, FipsAlgorithmUse::CertificateBagEncryption))
    {
        ThrowOpenSslError(TORVEX_THROW_LOCATION);
    }
    // OpenSSL 3 keeps old ciphers such as RC2 in its legacy provider, and a caller's NID may need
    // one of them. In FIPS mode this call does not load it.
    if (!FipsMode::IsEnabled())
    {
        OpenSslManager::Instance().LoadLegacyProvider();
    }

    // Declared outside the block so that the password forms, the certificate copy and the key
    // handle are released as soon as the container is built.
    Pkcs12Pointer container;
    {
        const Pkcs12Password forms(password);
        const detail::OpenSslX509Pointer x509(certificate->GetX509Copy());
        const detail::OpenSslEvpPKeyPointer key(privateKey->GetEvpPKey());
        // The NULL after the certificate is the list of further certificates, which keeps the
        // chain out. The first count is for encryption, the second for the MAC. PKCS12_create
        // returns NULL when key and certificate do not match.
        container.reset(PKCS12_create(forms.Standard(), nullptr, key.get(), x509.get(), nullptr, keyAlgorithm,
                                      certificateAlgorithm, iterations, iterations, 0));
    }
    if (container == nullptr)
    {
        ThrowOpenSslError(TORVEX_THROW_LOCATION);
    }
    const detail::OpenSslBioPointer sink = detail::MakeMemorySink();
    if (sink == nullptr || i2d_PKCS12_bio(sink.get(), container.get()) != 1)
    {
        ThrowOpenSslError(TORVEX_THROW_LOCATION);
    }
    return detail::CopyMemorySink(sink.get());
}

boost::shared_ptr<IX509Certificate> X509CertificateAndPrivateKeyOpenSsl::GetCertificate() const
{
    return certificate;
}

boost::shared_ptr<IX509Key> X509CertificateAndPrivateKeyOpenSsl::GetPrivateKey() const
{
    return privateKey;
}

SimpleBuffer X509CertificateAndPrivateKeyOpenSsl::GetAsPkcs12Der(const std::wstring& password) const
{
    // An empty password leaves both bags unencrypted (-1); with any other the library chooses the
    // scheme (0).
    const int algorithm = password.empty() ? -1 : 0;
    return CreateDer(password, algorithm, algorithm);
}

SimpleBuffer X509CertificateAndPrivateKeyOpenSsl::GetAsPkcs12DerTripleDes(const std::wstring& password) const
{
    const int algorithm = password.empty() ? -1 : NID_pbe_WithSHA1And3_Key_TripleDES_CBC;
    return CreateDer(password, algorithm, algorithm);
}

}}} // namespace Torvex::Utility::Security
