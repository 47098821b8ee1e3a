#pragma once

#include "Crypto/OpenSslPointer.h"

#include <openssl/evp.h>
#include <openssl/x509.h>

#include <ctime>
#include <string>
#include <vector>

namespace Torvex { namespace Tls { namespace Test {

using KeyPointer = Crypto::detail::OpenSslEvpPKeyPointer;
using CertificatePointer = Crypto::detail::OpenSslX509Pointer;
using CertificateStackPointer = Crypto::detail::OpenSslX509StackPointer;

// A key made once per process from a description: "rsa:2048", "rsa-pss:2048", "dsa:1024",
// "ec:P-256", "ec-explicit:P-256" (the curve's parameters written out), "ed25519", "ed448",
// "x25519". Throws when OpenSSL cannot make it.
EVP_PKEY* SharedKey(const std::string& description);

// A certificate to make; `now` is the time every test judges at.
struct CertificateRequest
{
    std::string commonName;
    EVP_PKEY* subjectKey = nullptr;
    // Null for a self-signed certificate.
    X509* issuer = nullptr;
    EVP_PKEY* issuerKey = nullptr;
    // nullptr for EdDSA, which has no separate digest.
    const EVP_MD* digest = nullptr;
    bool certificateAuthority = false;
    // OpenSSL's configuration syntax ("critical,digitalSignature"); empty: no extension.
    std::string keyUsage;
    std::string extendedKeyUsage;
    // The validity window around `now`, in seconds.
    long validFrom = -86400;
    long validTo = 30L * 86400;
};

std::time_t TestNow();
CertificatePointer MakeCertificate(const CertificateRequest& request);

// What a file would hold: the private key, its certificate and the other certificates.
struct Credentials
{
    EVP_PKEY* key = nullptr;
    CertificatePointer leaf;
    CertificateStackPointer others{sk_X509_new_null()};

    void Add(CertificatePointer certificate);
};

}}} // namespace Torvex::Tls::Test
