#pragma once

#include "Core/FunctionOwner.h"

#include <openssl/bio.h>
#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/pkcs12.h>
#include <openssl/x509.h>

#include <memory>

namespace Torvex { namespace Crypto { namespace detail {

// Every free function of OpenSSL accepts NULL, and the owner never calls it for NULL anyway.
template <auto FreeFunction>
using OpenSslDeleter = Core::FunctionDeleter<FreeFunction>;

// The one owner of an OpenSSL object: OpenSslPointer<PKCS12, PKCS12_free>.
template <typename T, auto FreeFunction>
using OpenSslPointer = Core::FunctionOwner<T, FreeFunction>;

inline void FreeX509Stack(STACK_OF(X509)* stack) noexcept
{
    sk_X509_pop_free(stack, X509_free);
}

inline void FreePkcs7Stack(STACK_OF(PKCS7)* stack) noexcept
{
    sk_PKCS7_pop_free(stack, PKCS7_free);
}

inline void FreeSafeBagStack(STACK_OF(PKCS12_SAFEBAG)* stack) noexcept
{
    sk_PKCS12_SAFEBAG_pop_free(stack, PKCS12_SAFEBAG_free);
}

inline void FreeAttributeStack(STACK_OF(X509_ATTRIBUTE)* stack) noexcept
{
    sk_X509_ATTRIBUTE_pop_free(stack, X509_ATTRIBUTE_free);
}

inline void FreeOpenSslMemory(unsigned char* memory) noexcept
{
    OPENSSL_free(memory);
}

using OpenSslEvpPKeyDeleter = OpenSslDeleter<EVP_PKEY_free>;

using OpenSslEvpPKeyPointer = std::unique_ptr<EVP_PKEY, OpenSslEvpPKeyDeleter>;
using OpenSslEvpPKeyCtxPointer = OpenSslPointer<EVP_PKEY_CTX, EVP_PKEY_CTX_free>;
using OpenSslEvpMdCtxPointer = OpenSslPointer<EVP_MD_CTX, EVP_MD_CTX_free>;
using OpenSslEvpCipherCtxPointer = OpenSslPointer<EVP_CIPHER_CTX, EVP_CIPHER_CTX_free>;
using OpenSslBioPointer = OpenSslPointer<BIO, BIO_free_all>;
using OpenSslX509Pointer = OpenSslPointer<X509, X509_free>;
// Frees the stack together with every certificate still in it.
using OpenSslX509StackPointer = OpenSslPointer<STACK_OF(X509), FreeX509Stack>;
using OpenSslX509ReqPointer = OpenSslPointer<X509_REQ, X509_REQ_free>;
using OpenSslX509NamePointer = OpenSslPointer<X509_NAME, X509_NAME_free>;
using OpenSslX509NameEntryPointer = OpenSslPointer<X509_NAME_ENTRY, X509_NAME_ENTRY_free>;
using OpenSslAlgorithmPointer = OpenSslPointer<X509_ALGOR, X509_ALGOR_free>;
using OpenSslPkcs12Pointer = OpenSslPointer<PKCS12, PKCS12_free>;
using OpenSslPkcs7Pointer = OpenSslPointer<PKCS7, PKCS7_free>;
// The stacks of a container's parts and of a part's bags, freed with everything in them.
using OpenSslPkcs7StackPointer = OpenSslPointer<STACK_OF(PKCS7), FreePkcs7Stack>;
using OpenSslSafeBagStackPointer = OpenSslPointer<STACK_OF(PKCS12_SAFEBAG), FreeSafeBagStack>;
using OpenSslPrivateKeyInfoPointer = OpenSslPointer<PKCS8_PRIV_KEY_INFO, PKCS8_PRIV_KEY_INFO_free>;
using OpenSslPbeParametersPointer = OpenSslPointer<PBEPARAM, PBEPARAM_free>;
using OpenSslPbes2ParametersPointer = OpenSslPointer<PBE2PARAM, PBE2PARAM_free>;
using OpenSslPbkdf2ParametersPointer = OpenSslPointer<PBKDF2PARAM, PBKDF2PARAM_free>;
// A bag's attributes, freed with every attribute in them.
using OpenSslAttributeStackPointer = OpenSslPointer<STACK_OF(X509_ATTRIBUTE), FreeAttributeStack>;
// Memory that OpenSSL allocated for the caller (OPENSSL_malloc).
using OpenSslMemoryPointer = OpenSslPointer<unsigned char, FreeOpenSslMemory>;

}}} // namespace Torvex::Crypto::detail
