#pragma once

#include "Crypto/OpenSslPointer.h"
#include "Core/SimpleBuffer.h"

#include <openssl/evp.h>
#include <openssl/x509.h>

#include <cstdint>
#include <string>
#include <vector>

namespace Torvex { namespace Crypto { namespace Test {

using Bytes = std::vector<std::uint8_t>;

// One attribute of a distinguished name, stored with the given ASN.1 string type and raw bytes.
struct NameEntry
{
    int nid;
    int type;
    std::string bytes;
};

struct CertificateRequest
{
    std::vector<NameEntry> subject;
    std::vector<NameEntry> issuer;
    EVP_PKEY* subjectKey;
    EVP_PKEY* signingKey;
    const EVP_MD* digest;
};

// 1024-bit RSA keys, made once per test program: key generation dominates the suite's time.
EVP_PKEY* SharedRsaKey(int index);
EVP_PKEY* SharedEcKey();
detail::OpenSslEvpPKeyPointer MakeRsaKey(int bits);
// A copy of the key's public part only.
detail::OpenSslEvpPKeyPointer PublicOnly(EVP_PKEY* key);

detail::OpenSslX509Pointer MakeCertificate(const CertificateRequest& request);
// A self-signed certificate of the key with the common name as a UTF8String.
detail::OpenSslX509Pointer MakeSelfSigned(EVP_PKEY* key, const std::string& commonName);

Bytes ToDer(X509* certificate);
Bytes ToDer(X509_REQ* request);
std::string ToPem(X509* certificate);
Bytes PublicKeyDer(EVP_PKEY* key);

Core::ConstBufferDescriptor View(const Bytes& bytes);
Core::ConstBufferDescriptor View(const std::string& text);
Bytes ToBytes(const Core::SimpleBuffer& buffer);

// Big-endian UTF-16 (BMPString) and UTF-32 (UniversalString) bytes of wide text.
std::string Ucs2BigEndian(const std::wstring& text);
std::string Ucs4BigEndian(const std::wstring& text);


}}} // namespace Torvex::Crypto::Test
