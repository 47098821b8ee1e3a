/*
 * Holds one parsed X.509 certificate, with an optional chain, and reads its names, key and DER
 * bytes. The static makers decode DER or PEM through a memory source and pass the result to Wrap,
 * while the constructors take over objects that a caller already has. The constructors refuse a
 * NULL certificate, so the getters use x509 without testing it. Chain entries are wrapped in the
 * same class but without a chain of their own. An unusable common name comes back as empty text,
 * whereas failed decoding, copying or encoding throws.
 */
#include "Crypto/X509CertificateOpenSsl.h"

#include "Crypto/CryptographicException.h"
#include "Crypto/OpenSslError.h"
#include "Crypto/OpenSslMemoryBio.h"
#include "Crypto/X509KeyOpenSsl.h"
#include "Core/StringConversion.h"

#include <boost/make_shared.hpp>
#include <boost/system/error_code.hpp>

#include <openssl/asn1.h>
#include <openssl/err.h>
#include <openssl/objects.h>
#include <openssl/pem.h>

#include <algorithm>
#include <cerrno>
#include <utility>

namespace Torvex { namespace Crypto {

namespace {

// A name holding a NUL character could pass for a shorter one ("good.example\0.evil"), so it
// is not used at all.
std::wstring TextWithoutNul(const unsigned char* bytes, int length)
{
    if (bytes == nullptr || length < 0)
    {
        return std::wstring();
    }
    // The explicit length keeps a NUL inside the text: for the three bytes a, NUL, b the string
    // has size 3 and find sees the NUL, where a plain C string would end after a.
    const std::string text(reinterpret_cast<const char*>(bytes), static_cast<std::size_t>(length));
    if (text.find('\0') != std::string::npos)
    {
        return std::wstring();
    }
    return Core::Utf8ToWide(text);
}

// The first common name of a name, as text. The single-byte string types are taken as UTF-8,
// which is what certificate writers put into them in practice; BMPString (UCS-2) and
// UniversalString (UCS-4) are decoded, since their bytes never read as UTF-8.
std::wstring GetCommonName(const X509_NAME* name)
{
    if (name == nullptr)
    {
        return std::wstring();
    }
    // Starting at -1 makes the search begin with the first entry; a negative result means that
    // there is no common name.
    const int index = X509_NAME_get_index_by_NID(name, NID_commonName, -1);
    if (index < 0)
    {
        return std::wstring();
    }
    const X509_NAME_ENTRY* entry = X509_NAME_get_entry(name, index);
    const ASN1_STRING* data = entry == nullptr ? nullptr : X509_NAME_ENTRY_get_data(entry);
    if (data == nullptr)
    {
        return std::wstring();
    }
    const int type = ASN1_STRING_type(data);
    if (type == V_ASN1_BMPSTRING || type == V_ASN1_UNIVERSALSTRING)
    {
        // An unusable name is not an error: keep the thread's error queue as it was.
        ERR_set_mark();
        unsigned char* converted = nullptr;
        const int length = ASN1_STRING_to_UTF8(&converted, data);
        ERR_pop_to_mark();
        // Frees the converted text on both ways out and also if making the wide text throws; after
        // a failed conversion it holds NULL.
        const detail::OpenSslMemoryPointer owner(converted);
        return length < 0 ? std::wstring() : TextWithoutNul(converted, length);
    }
    return TextWithoutNul(ASN1_STRING_get0_data(data), ASN1_STRING_length(data));
}

// PEM input is outside data: an encrypted block must fail, not prompt on the terminal.
int RefusePassword(char*, int, int, void*)
{
    return -1;
}

void RequireObject(const X509* certificate)
{
    if (certificate == nullptr)
    {
        throw CryptographicException(TORVEX_THROW_LOCATION)
            << Core::TagErrorCode(boost::system::error_code(EINVAL, boost::system::generic_category()));
    }
}

// The owner comes in by value, so the certificate is freed with the parameter if make_shared
// cannot allocate.
boost::shared_ptr<X509CertificateOpenSsl> Wrap(detail::OpenSslX509Pointer certificate)
{
    return boost::make_shared<X509CertificateOpenSsl>(std::move(certificate));
}

} // namespace

X509CertificateOpenSsl::X509CertificateOpenSsl(X509*& certificate)
    : x509(std::exchange(certificate, nullptr)), hasChain(false)
{
    RequireObject(x509.get());
}

X509CertificateOpenSsl::X509CertificateOpenSsl(detail::OpenSslX509Pointer&& certificate)
    : x509(std::move(certificate)), hasChain(false)
{
    RequireObject(x509.get());
}

// hasChain records that a stack was given, not that it held anything: an empty stack gives
// HasChain true and an empty GetChain.
X509CertificateOpenSsl::X509CertificateOpenSsl(X509*& certificate, STACK_OF(X509)*& chainStack)
    : x509(std::exchange(certificate, nullptr)), hasChain(chainStack != nullptr)
{
    RequireObject(x509.get());
    if (chainStack == nullptr)
    {
        return;
    }
    // A failure here happens before the first pop, so the chain's certificates are all still the
    // caller's.
    chain.reserve(static_cast<std::size_t>(std::max(sk_X509_num(chainStack), 0)));
    while (sk_X509_num(chainStack) > 0)
    {
        // The popped certificate has an owner at once, so it is freed if wrapping throws; those
        // not popped yet stay in the caller's stack.
        detail::OpenSslX509Pointer entry(sk_X509_pop(chainStack));
        chain.push_back(Wrap(std::move(entry)));
    }
    // Popping takes from the end: a stack of A, B, C arrives as C, B, A and is turned back here.
    std::reverse(chain.begin(), chain.end());
}

X509CertificateOpenSsl::~X509CertificateOpenSsl() = default;

boost::shared_ptr<X509CertificateOpenSsl> X509CertificateOpenSsl::MakeFromDer(Core::ConstBufferDescriptor der)
{
    const detail::OpenSslBioPointer source = detail::MakeMemorySource(der);
    if (!source)
    {
        ThrowOpenSslError(TORVEX_THROW_LOCATION);
    }
    detail::OpenSslX509Pointer certificate(d2i_X509_bio(source.get(), nullptr));
    if (!certificate)
    {
        detail::QueueNotEnoughDataIfNoError();
        ThrowOpenSslError(TORVEX_THROW_LOCATION);
    }
    return Wrap(std::move(certificate));
}

boost::shared_ptr<X509CertificateOpenSsl> X509CertificateOpenSsl::MakeFromPem(const std::string& pem)
{
    const detail::OpenSslBioPointer source =
        detail::MakeMemorySource(Core::ConstBufferDescriptor{reinterpret_cast<const std::uint8_t*>(pem.data()), pem.size()});
    if (!source)
    {
        ThrowOpenSslError(TORVEX_THROW_LOCATION);
    }
    // When the text has no certificate block, the PEM reader queues a "no start line" error
    // itself, so no fallback reason is needed as in MakeFromDer.
    detail::OpenSslX509Pointer certificate(PEM_read_bio_X509(source.get(), nullptr, &RefusePassword, nullptr));
    if (!certificate)
    {
        ThrowOpenSslError(TORVEX_THROW_LOCATION);
    }
    return Wrap(std::move(certificate));
}

X509* X509CertificateOpenSsl::GetX509Copy() const
{
    // A deep copy, so changes the caller makes to it do not reach this object.
    X509* copy = X509_dup(x509.get());
    if (copy == nullptr)
    {
        ThrowOpenSslError(TORVEX_THROW_LOCATION);
    }
    return copy;
}

std::wstring X509CertificateOpenSsl::GetSubjectCommonName() const
{
    return GetCommonName(X509_get_subject_name(x509.get()));
}

std::wstring X509CertificateOpenSsl::GetIssuerCommonName() const
{
    return GetCommonName(X509_get_issuer_name(x509.get()));
}

boost::shared_ptr<IX509Key> X509CertificateOpenSsl::GetPublicKey() const
{
    detail::OpenSslEvpPKeyPointer key(X509_get_pubkey(x509.get()));
    if (!key)
    {
        ThrowOpenSslError(TORVEX_THROW_LOCATION);
    }
    return boost::make_shared<X509KeyOpenSsl>(std::move(key));
}

Core::SimpleBuffer X509CertificateOpenSsl::GetAsDerImpl() const
{
    const detail::OpenSslBioPointer sink = detail::MakeMemorySink();
    if (!sink || i2d_X509_bio(sink.get(), x509.get()) == 0)
    {
        ThrowOpenSslError(TORVEX_THROW_LOCATION);
    }
    return detail::CopyMemorySink(sink.get());
}

bool X509CertificateOpenSsl::HasChain() const
{
    return hasChain;
}

std::vector<boost::shared_ptr<IX509Certificate>> X509CertificateOpenSsl::GetChain() const
{
    // The vector is copied, but the certificates in it are shared.
    return chain;
}

}} // namespace Torvex::Crypto
