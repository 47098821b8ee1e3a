#pragma once

#include <openssl/bio.h>
#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/x509.h>

#include <memory>

namespace Torvex { namespace Utility { namespace Security { namespace detail {

// Frees an OpenSSL object with its own free function. Every free function of OpenSSL accepts
// NULL, and unique_ptr never calls the deleter for NULL anyway.
template <auto FreeFunction>
struct OpenSslDeleter
{
    template <typename T>
    void operator()(T* object) const noexcept
    {
        FreeFunction(object);
    }
};

inline void FreeX509Stack(STACK_OF(X509)* stack) noexcept
{
    sk_X509_pop_free(stack, X509_free);
}

inline void FreeOpenSslMemory(unsigned char* memory) noexcept
{
    OPENSSL_free(memory);
}

using OpenSslEvpPKeyDeleter = OpenSslDeleter<EVP_PKEY_free>;

using OpenSslEvpPKeyPointer = std::unique_ptr<EVP_PKEY, OpenSslEvpPKeyDeleter>;
using OpenSslEvpPKeyCtxPointer = std::unique_ptr<EVP_PKEY_CTX, OpenSslDeleter<EVP_PKEY_CTX_free>>;
using OpenSslEvpMdCtxPointer = std::unique_ptr<EVP_MD_CTX, OpenSslDeleter<EVP_MD_CTX_free>>;
using OpenSslEvpCipherCtxPointer = std::unique_ptr<EVP_CIPHER_CTX, OpenSslDeleter<EVP_CIPHER_CTX_free>>;
using OpenSslBioPointer = std::unique_ptr<BIO, OpenSslDeleter<BIO_free_all>>;
using OpenSslX509Pointer = std::unique_ptr<X509, OpenSslDeleter<X509_free>>;
// Frees the stack together with every certificate still in it.
using OpenSslX509StackPointer = std::unique_ptr<STACK_OF(X509), OpenSslDeleter<FreeX509Stack>>;
using OpenSslX509ReqPointer = std::unique_ptr<X509_REQ, OpenSslDeleter<X509_REQ_free>>;
using OpenSslX509NamePointer = std::unique_ptr<X509_NAME, OpenSslDeleter<X509_NAME_free>>;
using OpenSslX509NameEntryPointer = std::unique_ptr<X509_NAME_ENTRY, OpenSslDeleter<X509_NAME_ENTRY_free>>;
// Memory that OpenSSL allocated for the caller (OPENSSL_malloc).
using OpenSslMemoryPointer = std::unique_ptr<unsigned char, OpenSslDeleter<FreeOpenSslMemory>>;

}}}} // namespace Torvex::Utility::Security::detail
