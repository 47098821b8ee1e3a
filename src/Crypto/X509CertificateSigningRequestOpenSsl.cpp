/*
 * Builds, reads and encodes PKCS#10 certificate requests around one owned X509_REQ. Make turns a
 * common name into a name entry, generates an RSA key, fills in a request, signs it with that key
 * and returns both; MakeFromDer decodes an existing request instead. Both constructors refuse
 * NULL, so the getters use the pointer without testing it. OpenSSL failures are left on the
 * thread's queue and thrown from there, which is why the name check queues an error of its own.
 */
#include "Crypto/X509CertificateSigningRequestOpenSsl.h"

#include "Crypto/CryptographicException.h"
#include "Crypto/GenerateOpenSslRsaKey.h"
#include "Crypto/OpenSslError.h"
#include "Crypto/OpenSslMemoryBio.h"
#include "Crypto/X509KeyOpenSsl.h"
#include "Core/StringConversion.h"

#include <boost/make_shared.hpp>

#include <openssl/asn1.h>
#include <openssl/err.h>
#include <openssl/objects.h>

#include <boost/system/error_code.hpp>

#include <cerrno>
#include <climits>
#include <utility>

namespace Torvex { namespace Crypto {

namespace {

// The common-name entry, or NULL with the reason queued. The name is handed over as UTF-8, so the
// library's bound of 1 to 64 counts characters and the stored text reads back unchanged.
detail::OpenSslX509NameEntryPointer MakeCommonNameEntry(const std::wstring& commonName)
{
    const std::string text = Core::WideToUtf8(commonName);
    // A NUL character would let the name pass for a shorter one.
    if (text.find('\0') != std::string::npos || text.size() > static_cast<std::size_t>(INT_MAX))
    {
        // Queued so that Make can treat this refusal like one from the library: an empty entry
        // with a reason waiting.
        ERR_raise(ERR_LIB_ASN1, ASN1_R_ILLEGAL_CHARACTERS);
        return detail::OpenSslX509NameEntryPointer();
    }
    // The library applies the length bound here and copies the text, which is gone after the
    // return. An empty name or one of 65 characters gives NULL, while 64 two-byte characters pass
    // although they take 128 bytes.
    return detail::OpenSslX509NameEntryPointer(X509_NAME_ENTRY_create_by_NID(
        nullptr, NID_commonName, MBSTRING_UTF8, reinterpret_cast<const unsigned char*>(text.data()),
        static_cast<int>(text.size())));
}

void RequireObject(const X509_REQ* request)
{
    if (request == nullptr)
    {
        throw CryptographicException(TORVEX_THROW_LOCATION)
            << Core::TagErrorCode(boost::system::error_code(EINVAL, boost::system::generic_category()));
    }
}

} // namespace

X509CertificateSigningRequestOpenSsl::X509CertificateSigningRequestOpenSsl(X509_REQ*& owned)
    : request(std::exchange(owned, nullptr))
{
    RequireObject(request.get());
}

X509CertificateSigningRequestOpenSsl::X509CertificateSigningRequestOpenSsl(detail::OpenSslX509ReqPointer&& owned)
    : request(std::move(owned))
{
    RequireObject(request.get());
}

X509CertificateSigningRequestOpenSsl::~X509CertificateSigningRequestOpenSsl() = default;

boost::tuple<boost::shared_ptr<X509CertificateSigningRequestOpenSsl>, boost::shared_ptr<X509KeyOpenSsl>>
X509CertificateSigningRequestOpenSsl::Make(const std::wstring& commonName)
{
    // The name is checked before the key is generated, so that a refused name costs nothing.
    const detail::OpenSslX509NameEntryPointer entry = MakeCommonNameEntry(commonName);
    if (!entry)
    {
        ThrowLastOpenSslError(TORVEX_THROW_LOCATION);
    }
    detail::OpenSslEvpPKeyPointer key = GenerateOpenSslRsaKey::Make(2048);

    const detail::OpenSslX509NamePointer name(X509_NAME_new());
    // Position -1 appends and set 0 starts a new name part. The name takes a duplicate of the
    // entry, so entry still frees its own.
    if (!name || X509_NAME_add_entry(name.get(), entry.get(), -1, 0) != 1)
    {
        ThrowLastOpenSslError(TORVEX_THROW_LOCATION);
    }
    detail::OpenSslX509ReqPointer req(X509_REQ_new());
    // The order matters: the signature covers the version, key and subject, so signing comes last.
    // X509_REQ_sign returns the signature's length, 256 for this key, and 0 on failure, hence the
    // different test.
    if (!req || X509_REQ_set_version(req.get(), X509_REQ_VERSION_1) != 1
        || X509_REQ_set_pubkey(req.get(), key.get()) != 1 || X509_REQ_set_subject_name(req.get(), name.get()) != 1
        || X509_REQ_sign(req.get(), key.get(), EVP_sha1()) <= 0)
    {
        ThrowLastOpenSslError(TORVEX_THROW_LOCATION);
    }
    // req is moved only inside the constructor, so it still owns the request if the allocation
    // fails. The request has its own hold on the key, which leaves key free to be moved next.
    auto wrappedRequest = boost::make_shared<X509CertificateSigningRequestOpenSsl>(std::move(req));
    auto wrappedKey = boost::make_shared<X509KeyOpenSsl>(std::move(key));
    return boost::make_tuple(wrappedRequest, wrappedKey);
}

boost::shared_ptr<X509CertificateSigningRequestOpenSsl>
X509CertificateSigningRequestOpenSsl::MakeFromDer(Core::ConstBufferDescriptor der)
{
    const detail::OpenSslBioPointer source = detail::MakeMemorySource(der);
    if (!source)
    {
        ThrowLastOpenSslError(TORVEX_THROW_LOCATION);
    }
    detail::OpenSslX509ReqPointer req(d2i_X509_REQ_bio(source.get(), nullptr));
    if (!req)
    {
        detail::QueueNotEnoughDataIfNoError();
        ThrowLastOpenSslError(TORVEX_THROW_LOCATION);
    }
    return boost::make_shared<X509CertificateSigningRequestOpenSsl>(std::move(req));
}

boost::shared_ptr<IX509Key> X509CertificateSigningRequestOpenSsl::GetPublicKey() const
{
    // The library returns a counted reference, so the key object can outlive this request.
    detail::OpenSslEvpPKeyPointer key(X509_REQ_get_pubkey(request.get()));
    if (!key)
    {
        ThrowLastOpenSslError(TORVEX_THROW_LOCATION);
    }
    return boost::make_shared<X509KeyOpenSsl>(std::move(key));
}

Core::SimpleBuffer X509CertificateSigningRequestOpenSsl::GetAsDerImpl() const
{
    const detail::OpenSslBioPointer sink = detail::MakeMemorySink();
    if (!sink || i2d_X509_REQ_bio(sink.get(), request.get()) == 0)
    {
        ThrowLastOpenSslError(TORVEX_THROW_LOCATION);
    }
    return detail::CopyMemorySink(sink.get());
}

}} // namespace Torvex::Crypto
