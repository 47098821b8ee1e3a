#include "Pkcs12Export.h"

#include "Crypto/OpenSslPointer.h"

#include <openssl/pkcs12.h>

#include <algorithm>
#include <memory>
#include <stdexcept>

using Torvex::Crypto::detail::OpenSslPointer;

namespace Pkcs12Fixtures {

namespace {

bool Has(const std::vector<std::string>& options, const char* option)
{
    return std::find(options.begin(), options.end(), option) != options.end();
}

void Require(bool done, const char* what)
{
    if (!done)
    {
        throw std::runtime_error(std::string(what) + " failed");
    }
}

} // namespace

// No command line tool here: the same library makes the container with the tool's choices, as
// `openssl pkcs12 -info` shows them for its output. By default AES-256-CBC through PBKDF2 with
// hmacWithSHA256 for both parts and a SHA-256 MAC; with -legacy RC2-40 certificates (3DES with
// -descert), a 3DES key and a SHA-1 MAC; 2048 iterations throughout.
Bytes ExportAsTheCommandLineToolDoes(const std::vector<std::string>& options, const std::string& password,
                                     const boost::filesystem::path&)
{
    const bool legacy = Has(options, "-legacy");
    const int keyScheme = legacy ? NID_pbe_WithSHA1And3_Key_TripleDES_CBC : NID_aes_256_cbc;
    const int certificateScheme = !legacy ? NID_aes_256_cbc
                                  : Has(options, "-descert") ? NID_pbe_WithSHA1And3_Key_TripleDES_CBC
                                                             : NID_pbe_WithSHA1And40BitRC2_CBC;
    const Identity& identity = Identity::Shared();
    Torvex::Crypto::detail::OpenSslX509StackPointer chain;
    if (Has(options, "-certfile"))
    {
        chain.reset(sk_X509_new_null());
        Require(chain != nullptr && X509_up_ref(identity.Issuer()) == 1, "the chain");
        Require(sk_X509_push(chain.get(), identity.Issuer()) > 0, "the chain");
    }
    OpenSslPointer<PKCS12, PKCS12_free> container(PKCS12_create(password.c_str(), nullptr, identity.LeafKey(),
                                                                identity.Leaf(), chain.get(), keyScheme,
                                                                certificateScheme, PKCS12_DEFAULT_ITER, -1, 0));
    Require(container != nullptr, "PKCS12_create");
    Require(PKCS12_set_mac(container.get(), password.c_str(), -1, nullptr, 0, PKCS12_DEFAULT_ITER,
                           legacy ? EVP_sha1() : EVP_sha256()) == 1,
            "PKCS12_set_mac");
    unsigned char* der = nullptr;
    const int length = i2d_PKCS12(container.get(), &der);
    Require(length > 0, "i2d_PKCS12");
    const Bytes bytes(der, der + length);
    OPENSSL_free(der);
    return bytes;
}

} // namespace Pkcs12Fixtures
