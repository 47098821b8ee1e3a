/*
 * Makes keys and X.509 certificates for TLS tests with OpenSSL. SharedKey turns a text description
 * into a key, generated on first use and then kept; MakeCertificate fills in a certificate from a
 * request, adds its extensions and signs it, with its own key unless an issuer's is given.
 * Validity is counted from the fixed TestNow. A failed OpenSSL step goes through Require, which
 * throws, so callers get a complete object or an exception.
 */
#include "Tls/TlsCredentials.h"

#include <openssl/core_names.h>
#include <openssl/err.h>
#include <openssl/x509v3.h>

#include <map>
#include <stdexcept>

namespace Torvex { namespace Tls { namespace Test {

namespace {

using KeyContextPointer = Crypto::detail::OpenSslEvpPKeyCtxPointer;
using ExtensionPointer = Crypto::detail::OpenSslPointer<X509_EXTENSION, X509_EXTENSION_free>;

void Require(bool condition, const std::string& what)
{
    if (!condition)
    {
        // Prints and empties OpenSSL's error queue, so that the cause is seen and does not turn up
        // in a later failure.
        ERR_print_errors_fp(stderr);
        throw std::runtime_error("test credentials: " + what);
    }
}

// Adds the end marker itself, so callers pass only real parameters. These point into the caller's
// variables, which must live until this returns.
KeyPointer Generate(const char* type, std::vector<OSSL_PARAM> parameters)
{
    parameters.push_back(OSSL_PARAM_construct_end());
    const KeyContextPointer context(EVP_PKEY_CTX_new_from_name(nullptr, type, nullptr));
    EVP_PKEY* key = nullptr;
    Require(context != nullptr && EVP_PKEY_keygen_init(context.get()) == 1
                && EVP_PKEY_CTX_set_params(context.get(), parameters.data()) == 1
                && EVP_PKEY_keygen(context.get(), &key) == 1,
            std::string("key of type ") + type);
    return KeyPointer(key);
}

// DSA needs two steps: domain parameters of the wanted size first, then a key generated from them.
KeyPointer GenerateDsa(unsigned int bits)
{
    const KeyContextPointer parameterContext(EVP_PKEY_CTX_new_from_name(nullptr, "DSA", nullptr));
    EVP_PKEY* parameters = nullptr;
    Require(parameterContext != nullptr && EVP_PKEY_paramgen_init(parameterContext.get()) == 1
                && EVP_PKEY_CTX_set_dsa_paramgen_bits(parameterContext.get(), static_cast<int>(bits)) == 1
                && EVP_PKEY_paramgen(parameterContext.get(), &parameters) == 1,
            "DSA parameters");
    // Owned from here on, so that the parameters are freed even if the key generation below
    // throws.
    const KeyPointer parameterOwner(parameters);
    const KeyContextPointer context(EVP_PKEY_CTX_new_from_pkey(nullptr, parameters, nullptr));
    EVP_PKEY* key = nullptr;
    Require(context != nullptr && EVP_PKEY_keygen_init(context.get()) == 1
                && EVP_PKEY_keygen(context.get(), &key) == 1,
            "DSA key");
    return KeyPointer(key);
}

KeyPointer MakeKey(const std::string& description)
{
    const auto colon = description.find(':');
    // "rsa:2048" gives kind "rsa" and argument "2048"; "ed25519" has no colon, so the whole text
    // is the kind and the argument is empty.
    const std::string kind = description.substr(0, colon);
    std::string argument = colon == std::string::npos ? std::string() : description.substr(colon + 1);
    if (kind == "rsa" || kind == "rsa-pss")
    {
        // std::stoul throws when the size is missing, as in plain "rsa".
        std::size_t bits = std::stoul(argument);
        return Generate(kind == "rsa" ? "RSA" : "RSA-PSS",
                        {OSSL_PARAM_construct_size_t(OSSL_PKEY_PARAM_RSA_BITS, &bits)});
    }
    if (kind == "dsa")
    {
        return GenerateDsa(static_cast<unsigned int>(std::stoul(argument)));
    }
    if (kind == "ec" || kind == "ec-explicit")
    {
        char encoding[] = "explicit";
        // The length 0 makes OpenSSL measure the string itself. Only pointers are stored, so
        // `argument` and `encoding` have to outlive the Generate call.
        std::vector<OSSL_PARAM> parameters{
            OSSL_PARAM_construct_utf8_string(OSSL_PKEY_PARAM_GROUP_NAME, argument.data(), 0)};
        if (kind == "ec-explicit")
        {
            parameters.push_back(OSSL_PARAM_construct_utf8_string(OSSL_PKEY_PARAM_EC_ENCODING, encoding, 0));
        }
        return Generate("EC", parameters);
    }
    const std::map<std::string, const char*> plainTypes{{"ed25519", "ED25519"}, {"ed448", "ED448"},
                                                        {"x25519", "X25519"}};
    const auto type = plainTypes.find(kind);
    Require(type != plainTypes.end(), "unknown key description " + description);
    return Generate(type->second, {});
}

void AddExtension(X509* certificate, X509* issuer, int nid, const std::string& value)
{
    // An empty value means that the certificate goes without this extension.
    if (value.empty())
    {
        return;
    }
    X509V3_CTX context;
    // No configuration database is at hand, so values must be complete in themselves and not refer
    // to configuration sections.
    X509V3_set_ctx_nodb(&context);
    X509V3_set_ctx(&context, issuer, certificate, nullptr, nullptr, 0);
    const ExtensionPointer extension(X509V3_EXT_nconf_nid(nullptr, &context, nid, value.c_str()));
    // X509_add_ext adds a copy at the end (-1), so `extension` still frees its own.
    Require(extension != nullptr && X509_add_ext(certificate, extension.get(), -1) == 1,
            "extension " + value);
}

} // namespace

// The map keeps ownership: callers must not free the key, and the same description gives the same
// key until the program ends. The map has no lock of its own.
EVP_PKEY* SharedKey(const std::string& description)
{
    // OpenSSL registers its own exit cleanup at initialisation; initialising it first makes the
    // keys below go before it.
    OPENSSL_init_crypto(0, nullptr);
    static std::map<std::string, KeyPointer> keys;
    // Inserts an empty entry for a new description. If MakeKey throws, the entry stays empty and
    // the next call tries again.
    KeyPointer& key = keys[description];
    if (!key)
    {
        key = MakeKey(description);
    }
    return key.get();
}

std::time_t TestNow()
{
    // 2026-06-01T00:00:00Z: any fixed time will do; no test reads the clock.
    return 1780272000;
}

CertificatePointer MakeCertificate(const CertificateRequest& request)
{
    CertificatePointer certificate(X509_new());
    Require(certificate != nullptr, "certificate");
    X509* const self = certificate.get();
    // Without an issuer the certificate names itself as issuer. The signing key falls back
    // separately, to the subject's key, so an issuer's certificate needs its key given along with
    // it.
    X509* const issuer = request.issuer != nullptr ? request.issuer : self;
    EVP_PKEY* const signingKey = request.issuerKey != nullptr ? request.issuerKey : request.subjectKey;
    std::time_t now = TestNow();
    // Raised before use, so the first certificate gets serial 2 and later ones differ from it.
    static long serial = 1;
    // The subject name is set before the issuer name, because a self-issued certificate copies its
    // own subject. The validity limits are offsets in seconds from TestNow: a validFrom of -3600
    // starts one hour before it.
    Require(X509_set_version(self, X509_VERSION_3) == 1 && ASN1_INTEGER_set(X509_get_serialNumber(self), ++serial) == 1
                && X509_NAME_add_entry_by_txt(X509_get_subject_name(self), "CN", MBSTRING_UTF8,
                                              reinterpret_cast<const unsigned char*>(request.commonName.c_str()),
                                              static_cast<int>(request.commonName.size()), -1, 0)
                       == 1
                && X509_set_issuer_name(self, X509_get_subject_name(issuer)) == 1
                && X509_time_adj_ex(X509_getm_notBefore(self), 0, request.validFrom, &now) != nullptr
                && X509_time_adj_ex(X509_getm_notAfter(self), 0, request.validTo, &now) != nullptr
                && X509_set_pubkey(self, request.subjectKey) == 1,
            "certificate fields");
    AddExtension(self, issuer, NID_basic_constraints, request.certificateAuthority ? "critical,CA:TRUE" : "");
    AddExtension(self, issuer, NID_key_usage, request.keyUsage);
    AddExtension(self, issuer, NID_ext_key_usage, request.extendedKeyUsage);
    // Signed last, since the signature covers the fields and extensions set above. X509_sign
    // returns the signature's size, hence the test for more than 0.
    Require(X509_sign(self, signingKey, request.digest) > 0, "signature for " + request.commonName);
    return certificate;
}

void Credentials::Add(CertificatePointer certificate)
{
    Require(sk_X509_push(others.get(), certificate.get()) > 0, "certificate list");
    // The list holds the bare pointer without a reference of its own, so ownership is given up
    // only once the push has succeeded; before that, a throw still frees the certificate.
    certificate.release();
}

}}} // namespace Torvex::Tls::Test
