/*
 * Turns PKCS#12 bytes into a certificate with its key, and back. MakeFromDer hands the bytes to
 * the container reader, moves the certificate, chain and key out of the result and keeps the
 * emptied reading as a record. CreateDer puts both algorithms to the current policy before it lets
 * OpenSSL build and encode a container; GetAsPkcs12Der and GetAsPkcs12DerTripleDes only choose the
 * algorithms for it.
 */
#include "Pkcs12/X509CertificateAndPrivateKeyOpenSsl.h"

#include "Pkcs12/FipsPolicy.h"
#include "Pkcs12/Pkcs12ContainerReader.h"
#include "Pkcs12/Pkcs12Password.h"
#include "Pkcs12/Pkcs12ReadingFailure.h"
#include "Core/ErrorInfo.h"
#include "Crypto/CryptographicException.h"
#include "Crypto/FipsMode.h"
#include "Crypto/OpenSslError.h"
#include "Crypto/OpenSslManager.h"
#include "Crypto/OpenSslMemoryBio.h"
#include "Crypto/OpenSslPointer.h"
#include "Crypto/X509CertificateOpenSsl.h"
#include "Crypto/X509KeyOpenSsl.h"

#include <boost/make_shared.hpp>
#include <boost/system/error_code.hpp>

#include <openssl/err.h>
#include <openssl/pkcs12.h>

#include <cerrno>
#include <limits>

namespace Torvex { namespace Pkcs12 {

namespace {

using Crypto::FipsAlgorithmUse;
using Crypto::FipsMode;
namespace detail = Crypto::detail;

// Asks for the manager during static initialisation, not at the first call.
const Crypto::OpenSslManager& openSslManager = Crypto::OpenSslManager::Instance();

constexpr int iterations = 2048;

} // namespace

X509CertificateAndPrivateKeyOpenSsl::X509CertificateAndPrivateKeyOpenSsl(
    const boost::shared_ptr<Crypto::X509CertificateOpenSsl>& certificateWithChain,
    const boost::shared_ptr<Crypto::X509KeyOpenSsl>& key)
    : certificate(certificateWithChain), privateKey(key)
{
}

X509CertificateAndPrivateKeyOpenSsl::~X509CertificateAndPrivateKeyOpenSsl() = default;

boost::shared_ptr<X509CertificateAndPrivateKeyOpenSsl>
X509CertificateAndPrivateKeyOpenSsl::MakeFromDer(Core::ConstBufferDescriptor der, const std::wstring& password)
{
    // OpenSSL takes many lengths as int: 2^31-1 bytes still pass, 2^31 throw here before anything
    // is read.
    if (der.size > static_cast<std::uint64_t>(std::numeric_limits<int>::max()))
    {
        throw Crypto::CryptographicException(TORVEX_THROW_LOCATION)
            << Core::TagErrorCode(boost::system::error_code(EINVAL, boost::system::generic_category()))
            << Core::TagOperatorReason("too large to be a PKCS#12 file");
    }
    auto reading = boost::make_shared<Pkcs12Reading>(Pkcs12ContainerReader::Read(der, password, FipsPolicy::Current()));
    // The contents leave the reading before it is passed on to the failure or the returned object.
    // From here `contents` owns the key and certificates and frees what it still holds if
    // something throws.
    Pkcs12Contents contents = std::move(reading->contents);
    reading->contents = Pkcs12Contents();
    if (reading->outcome != Pkcs12Reading::Outcome::Compliant)
    {
        ThrowPkcs12ReadingFailure(reading);
    }

    const auto key = boost::make_shared<Crypto::X509KeyOpenSsl>(std::move(contents.key));
    // The constructor takes the certificate and empties the chain stack, which stays ours; when
    // make_shared fails before the constructor ran, the certificate is still ours to free.
    X509* x509 = contents.certificate.release();
    STACK_OF(X509)* chain = contents.chain.get();
    boost::shared_ptr<Crypto::X509CertificateOpenSsl> wrapped;
    try
    {
        wrapped = boost::make_shared<Crypto::X509CertificateOpenSsl>(x509, chain);
    }
    catch (...)
    {
        X509_free(x509);
        throw;
    }
    auto opened = boost::make_shared<X509CertificateAndPrivateKeyOpenSsl>(wrapped, key);
    opened->reading = reading;
    return opened;
}

Core::SimpleBuffer X509CertificateAndPrivateKeyOpenSsl::CreateDer(const std::wstring& password, int keyAlgorithm,
                                                                     int certificateAlgorithm) const
{
    // Errors left in this thread's queue by earlier calls would otherwise mix with those of this
    // one.
    ERR_clear_error();
    const FipsPolicy& policy = FipsPolicy::Current();
    for (const auto& written : {std::make_pair(keyAlgorithm, FipsAlgorithmUse::KeyBagEncryption),
                                std::make_pair(certificateAlgorithm, FipsAlgorithmUse::CertificateBagEncryption)})
    {
        const ProtectionAlgorithm algorithm = ProtectionAlgorithm::ForWriting(written.first);
        if (algorithm.identifier == NID_undef)
        {
            // 0 and -1 name no algorithm, so there is nothing to judge; PKCS12_create gives them
            // their meaning.
            continue;
        }
        const Judgement judgement = policy.JudgeEncryption(algorithm, written.second, false);
        // Both failures go through OpenSSL's error queue and the same throw: a refusal is queued
        // by its NID, the rest with the policy's own words.
        if (judgement.verdict == Judgement::Verdict::Refused)
        {
            FipsMode::QueueRefusal(judgement.refusedNid, judgement.use);
            Crypto::ThrowOpenSslError(TORVEX_THROW_LOCATION);
        }
        if (!judgement.LetsThrough())
        {
            ERR_raise_data(ERR_LIB_EVP, EVP_R_UNSUPPORTED_ALGORITHM, "algorithm: %s", judgement.refused.c_str());
            Crypto::ThrowOpenSslError(TORVEX_THROW_LOCATION);
        }
    }
    // OpenSSL 3 keeps old ciphers such as 40-bit RC2 in its legacy provider. Loading it comes
    // after the judgements, so an algorithm that was turned down never gets this far.
    Crypto::OpenSslManager::Instance().LoadLegacyProvider();

    detail::OpenSslPkcs12Pointer container;
    {
        // This scope ends the life of the password's forms and the local key and certificate
        // handles before the container is encoded.
        const Pkcs12Password forms(password);
        const detail::OpenSslX509Pointer x509(certificate->GetX509Copy());
        const detail::OpenSslEvpPKeyPointer key(privateKey->GetEvpPKey());
        // The two NULLs leave out a friendly name and the chain. OpenSSL fails here when the key
        // does not belong to the certificate. With -1 for both algorithms the contents stay in the
        // clear, but the MAC is still written.
        container.reset(PKCS12_create(forms.Standard(), nullptr, key.get(), x509.get(), nullptr, keyAlgorithm,
                                      certificateAlgorithm, iterations, iterations, 0));
    }
    if (container == nullptr)
    {
        Crypto::ThrowOpenSslError(TORVEX_THROW_LOCATION);
    }
    const detail::OpenSslBioPointer sink = detail::MakeMemorySink();
    if (sink == nullptr || i2d_PKCS12_bio(sink.get(), container.get()) != 1)
    {
        Crypto::ThrowOpenSslError(TORVEX_THROW_LOCATION);
    }
    return detail::CopyMemorySink(sink.get());
}

boost::shared_ptr<Crypto::IX509Certificate> X509CertificateAndPrivateKeyOpenSsl::GetCertificate() const
{
    return certificate;
}

boost::shared_ptr<Crypto::IX509Key> X509CertificateAndPrivateKeyOpenSsl::GetPrivateKey() const
{
    return privateKey;
}

Core::SimpleBuffer X509CertificateAndPrivateKeyOpenSsl::GetAsPkcs12Der(const std::wstring& password) const
{
    // With an empty password key and certificate go out unencrypted; with any other, 0 leaves the
    // choice to OpenSSL for both.
    const int algorithm = password.empty() ? -1 : 0;
    return CreateDer(password, algorithm, algorithm);
}

Core::SimpleBuffer X509CertificateAndPrivateKeyOpenSsl::GetAsPkcs12DerTripleDes(const std::wstring& password) const
{
    const int algorithm = password.empty() ? -1 : NID_pbe_WithSHA1And3_Key_TripleDES_CBC;
    return CreateDer(password, algorithm, algorithm);
}

}} // namespace Torvex::Pkcs12
