/*
 * Builds the keys, certificates and byte strings that the X.509 tests work with, straight from
 * OpenSSL. A certificate starts from a key and a CertificateRequest, is filled in and signed by
 * MakeCertificate, and can then be turned into DER or PEM. Each OpenSSL step is checked by
 * Require, which throws, so a test does not go on with a half-made fixture. The shared keys are
 * created on first use and stay owned by function-local statics, so callers get a borrowed pointer
 * that they must not free.
 */
#include "X509TestSupport.h"

#include <openssl/crypto.h>
#include <openssl/err.h>
#include <openssl/pem.h>

#include <array>
#include <memory>
#include <stdexcept>

namespace Torvex { namespace Crypto { namespace Test {

namespace {

// Prints the OpenSSL error queue, which also empties it, and then throws. An exception works in
// helpers that return a value, where the fatal gtest assertions do not compile.
void Require(bool condition, const char* what)
{
    if (!condition)
    {
        ERR_print_errors_fp(stderr);
        throw std::runtime_error(std::string("test fixture failed: ") + what);
    }
}

void AddEntries(X509_NAME* name, const std::vector<NameEntry>& entries)
{
    for (const NameEntry& entry : entries)
    {
        // The length is passed explicitly, so zero bytes inside the value survive, as in two-byte
        // text such as 00 41. Position -1 with set 0 appends the entry as a relative distinguished
        // name of its own, which keeps the order of the vector.
        Require(X509_NAME_add_entry_by_NID(name, entry.nid, entry.type,
                                           reinterpret_cast<const unsigned char*>(entry.bytes.data()),
                                           static_cast<int>(entry.bytes.size()), -1, 0)
                    == 1,
                "name entry");
    }
}

} // namespace

detail::OpenSslEvpPKeyPointer MakeRsaKey(int bits)
{
    detail::OpenSslEvpPKeyPointer key(EVP_PKEY_Q_keygen(nullptr, nullptr, "RSA", static_cast<std::size_t>(bits)));
    Require(key != nullptr, "RSA key");
    return key;
}

EVP_PKEY* SharedRsaKey(int index)
{
    // OpenSSL registers its own exit cleanup at initialisation; initialising it first makes the
    // keys below go before it.
    OPENSSL_init_crypto(0, nullptr);
    // Slots 0 to 2 are valid; any other index, a negative one included, makes at() throw
    // std::out_of_range.
    static std::array<detail::OpenSslEvpPKeyPointer, 3> keys;
    auto& key = keys.at(static_cast<std::size_t>(index));
    // Filling a slot takes no lock, so a key has to be fetched once before threads are started
    // that use it.
    if (!key)
    {
        // Small keys: ctest runs every test in a process of its own, each making its keys anew.
        key = MakeRsaKey(1024);
    }
    return key.get();
}

EVP_PKEY* SharedEcKey()
{
    OPENSSL_init_crypto(0, nullptr);
    static detail::OpenSslEvpPKeyPointer key;
    // Made at the first call and handed out again at later ones, like the RSA keys.
    if (!key)
    {
        key.reset(EVP_PKEY_Q_keygen(nullptr, nullptr, "EC", "P-256"));
        Require(key != nullptr, "EC key");
    }
    return key.get();
}

detail::OpenSslEvpPKeyPointer PublicOnly(EVP_PKEY* key)
{
    // The encoding holds nothing but the public key, so the key decoded from it cannot have a
    // private part.
    const Bytes der = PublicKeyDer(key);
    // d2i_PUBKEY moves the pointer it is given past the bytes it reads, hence a separate cursor.
    const unsigned char* cursor = der.data();
    detail::OpenSslEvpPKeyPointer result(d2i_PUBKEY(nullptr, &cursor, static_cast<long>(der.size())));
    Require(result != nullptr, "public key");
    return result;
}

detail::OpenSslX509Pointer MakeCertificate(const CertificateRequest& request)
{
    detail::OpenSslX509Pointer certificate(X509_new());
    Require(certificate != nullptr, "X509_new");
    X509* x509 = certificate.get();
    Require(X509_set_version(x509, X509_VERSION_3) == 1, "version");
    Require(ASN1_INTEGER_set(X509_get_serialNumber(x509), 4711) == 1, "serial");
    Require(X509_gmtime_adj(X509_getm_notBefore(x509), 0) != nullptr, "not before");
    // Both times are offsets in seconds from now: 3600 * 24 * 365 = 31536000, which is 365 days.
    Require(X509_gmtime_adj(X509_getm_notAfter(x509), 3600L * 24 * 365) != nullptr, "not after");
    AddEntries(X509_get_subject_name(x509), request.subject);
    // An empty issuer means self-issued: the subject entries are used for both names.
    AddEntries(X509_get_issuer_name(x509), request.issuer.empty() ? request.subject : request.issuer);
    Require(X509_set_pubkey(x509, request.subjectKey) == 1, "public key");
    // Signing has to come last, because the signature covers all the fields set above; changing
    // one afterwards would invalidate it. X509_sign returns the signature's size, so success is
    // any value above 0 and not just 1.
    Require(X509_sign(x509, request.signingKey, request.digest) > 0, "sign");
    return certificate;
}

detail::OpenSslX509Pointer MakeSelfSigned(EVP_PKEY* key, const std::string& commonName)
{
    // The empty second member is the issuer, which MakeCertificate replaces by the subject; the
    // same key is both certified and signing.
    return MakeCertificate(
        CertificateRequest{{{NID_commonName, V_ASN1_UTF8STRING, commonName}}, {}, key, key, EVP_sha256()});
}

Bytes ToDer(X509* certificate)
{
    // With a null pointer passed in, i2d_X509 allocates the buffer itself and the caller has to
    // free it.
    unsigned char* der = nullptr;
    const int length = i2d_X509(certificate, &der);
    Require(length > 0, "certificate DER");
    // Owned before the copy is made, so the buffer is freed even if building the vector throws.
    const detail::OpenSslMemoryPointer owner(der);
    return Bytes(der, der + length);
}

Bytes ToDer(X509_REQ* request)
{
    unsigned char* der = nullptr;
    const int length = i2d_X509_REQ(request, &der);
    Require(length > 0, "request DER");
    const detail::OpenSslMemoryPointer owner(der);
    return Bytes(der, der + length);
}

std::string ToPem(X509* certificate)
{
    const detail::OpenSslBioPointer sink(BIO_new(BIO_s_mem()));
    Require(sink && PEM_write_bio_X509(sink.get(), certificate) == 1, "PEM");
    char* data = nullptr;
    // The data pointer leads into the BIO's own memory and has no terminating zero, so the text is
    // copied by length before sink is destroyed.
    const long length = BIO_get_mem_data(sink.get(), &data);
    return std::string(data, static_cast<std::size_t>(length));
}

Bytes PublicKeyDer(EVP_PKEY* key)
{
    unsigned char* der = nullptr;
    const int length = i2d_PUBKEY(key, &der);
    Require(length > 0, "public key DER");
    const detail::OpenSslMemoryPointer owner(der);
    return Bytes(der, der + length);
}

Core::ConstBufferDescriptor View(const Bytes& bytes)
{
    // Passes on the vector's address and size, so the vector must outlive the use of the view and
    // must not be resized meanwhile.
    return Core::ConstBufferDescriptor{bytes.data(), bytes.size()};
}

Core::ConstBufferDescriptor View(const std::string& text)
{
    return Core::ConstBufferDescriptor{reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

Bytes ToBytes(const Core::SimpleBuffer& buffer)
{
    return Bytes(buffer.Data(), buffer.Data() + buffer.Size());
}

std::string Ucs2BigEndian(const std::wstring& text)
{
    std::string result;
    for (const wchar_t character : text)
    {
        // High byte first: U+00FC gives 00 FC.
        const auto value = static_cast<std::uint32_t>(character);
        result.push_back(static_cast<char>((value >> 8) & 0xFF));
        result.push_back(static_cast<char>(value & 0xFF));
    }
    return result;
}

std::string Ucs4BigEndian(const std::wstring& text)
{
    std::string result;
    for (const wchar_t character : text)
    {
        const auto value = static_cast<std::uint32_t>(character);
        // Shifts of 24, 16, 8 and 0 write the highest byte first: U+00FC gives 00 00 00 FC.
        for (int shift = 24; shift >= 0; shift -= 8)
        {
            result.push_back(static_cast<char>((value >> shift) & 0xFF));
        }
    }
    return result;
}

}}} // namespace Torvex::Crypto::Test
