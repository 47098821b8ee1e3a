/*
 * Builds a new encrypted container from contents that were read earlier. Write walks the parts,
 * RewriteBags and RewriteBag recurse through their bags, and each result is pushed onto a stack
 * that owns it. The finished parts are packed into a container, the MAC is set over them, and only
 * then is the whole encoded to a buffer. OpenSSL failures go through Require or Fail, while
 * contents that cannot be copied go through Refuse, which gives the operator a reason.
 */
#include "Pkcs12/Pkcs12Writer.h"

#include "Pkcs12/Pkcs12Password.h"
#include "Pkcs12/Pkcs12Pbmac1.h"
#include "Pkcs12/SafeBagFields.h"
#include "Core/ErrorInfo.h"
#include "Crypto/CryptographicException.h"
#include "Crypto/OpenSslError.h"
#include "Crypto/OpenSslMemoryBio.h"
#include "Crypto/OpenSslPointer.h"

#include <boost/system/error_code.hpp>

#include <openssl/err.h>
#include <openssl/pkcs12.h>

#include <cerrno>
#include <cstring>
#include <memory>

namespace Torvex { namespace Pkcs12 {

namespace {

namespace detail = Crypto::detail;

using AlgorithmPointer = detail::OpenSslAlgorithmPointer;
using SignaturePointer = detail::OpenSslPointer<X509_SIG, X509_SIG_free>;
using Pkcs12Pointer = detail::OpenSslPkcs12Pointer;
using BagStackPointer = detail::OpenSslSafeBagStackPointer;
using PartStackPointer = detail::OpenSslPkcs7StackPointer;

[[noreturn]] void Fail()
{
    Crypto::ThrowOpenSslError(TORVEX_THROW_LOCATION);
}

void Require(bool succeeded)
{
    if (!succeeded)
    {
        Fail();
    }
}

[[noreturn]] void Refuse(const char* reason)
{
    throw Crypto::CryptographicException(TORVEX_THROW_LOCATION)
        << Core::TagErrorCode(boost::system::error_code(ENOENT, boost::system::generic_category()))
        << Core::TagOperatorReason(reason);
}

// A new bag of type `nid` holding `value` (encoded as `item`), with the attributes of `original`.
PKCS12_SAFEBAG* MakeBag(int nid, const ASN1_ITEM* item, void* value, const PKCS12_SAFEBAG* original)
{
    const SafeBagFieldsPointer fields(SAFEBAG_FIELDS_new());
    Require(fields != nullptr);
    fields->type = OBJ_nid2obj(nid);
    // The value allocated with the structure is freed before it is replaced. Packing encodes
    // `value` into new storage, so the caller still owns `value` and frees it.
    ASN1_TYPE_free(fields->value);
    fields->value = ASN1_TYPE_pack_sequence(item, value, nullptr);
    Require(fields->value != nullptr);
    const STACK_OF(X509_ATTRIBUTE)* attributes = PKCS12_SAFEBAG_get0_attrs(original);
    if (attributes != nullptr)
    {
        // A deep copy, because the original bag belongs to the reading: sharing its attributes
        // would have them freed twice.
        fields->attributes = sk_X509_ATTRIBUTE_deep_copy(attributes, X509_ATTRIBUTE_dup, X509_ATTRIBUTE_free);
        Require(fields->attributes != nullptr);
    }
    PKCS12_SAFEBAG* bag = SafeBagOfFields(fields.get());
    Require(bag != nullptr);
    return bag;
}

// The key of a key bag in the clear, or the one the reading decrypted for a shrouded one.
PKCS8_PRIV_KEY_INFO* KeyOf(const PKCS12_SAFEBAG* bag, const Pkcs12Contents& contents)
{
    if (PKCS12_SAFEBAG_get_nid(bag) == NID_keyBag)
    {
        // Only read: PKCS8_set0_pbe encodes it, and its parameter lacks the const.
        return const_cast<PKCS8_PRIV_KEY_INFO*>(PKCS12_SAFEBAG_get0_p8inf(bag));
    }
    // The lookup is by the bag's address, so it works only with the very bags the reading
    // produced, not with copies of them. The key returned is borrowed from `contents`.
    const auto found = contents.shroudedKeys.find(bag);
    if (found == contents.shroudedKeys.end() || found->second == nullptr)
    {
        Refuse("holds a key that was not read for a copy");
    }
    return found->second.get();
}

// The key's PKCS#8 encoding as it was, encrypted with PBES2.
SignaturePointer Shroud(PKCS8_PRIV_KEY_INFO* key, const char* password, int iterations)
{
    // The NULL IV and NULL salt make OpenSSL draw random ones, so two keys under the same password
    // are encrypted differently.
    AlgorithmPointer scheme(
        PKCS5_pbe2_set_iv(EVP_aes_256_cbc(), iterations, nullptr, Pkcs12Writer::SaltLength, nullptr,
                          NID_hmacWithSHA256));
    Require(scheme != nullptr);
    SignaturePointer shrouded(PKCS8_set0_pbe(password, -1, key, scheme.get()));
    Require(shrouded != nullptr);
    // On success the encrypted key owns the scheme, so the pointer lets go of it only after the
    // check; releasing it earlier would leak it on failure.
    scheme.release();
    return shrouded;
}

// Takes ownership of `bag` in either case: the stack has it after a successful push, and it is
// freed here before the throw otherwise.
void PushBag(STACK_OF(PKCS12_SAFEBAG)* bags, PKCS12_SAFEBAG* bag)
{
    if (sk_PKCS12_SAFEBAG_push(bags, bag) <= 0)
    {
        PKCS12_SAFEBAG_free(bag);
        Fail();
    }
}

// Takes ownership of `part` as PushBag does, and also accepts the NULL of a failed packing call,
// which it turns into the exception.
void PushPart(STACK_OF(PKCS7)* parts, PKCS7* part)
{
    Require(part != nullptr);
    if (sk_PKCS7_push(parts, part) <= 0)
    {
        PKCS7_free(part);
        Fail();
    }
}

// Declared ahead because RewriteBag and RewriteBags call each other for nested safe contents.
BagStackPointer RewriteBags(const STACK_OF(PKCS12_SAFEBAG)* bags, const Pkcs12Contents& contents,
                            const char* password, int iterations);

// Returns a new bag that the caller owns; the source bag is left unchanged.
PKCS12_SAFEBAG* RewriteBag(const PKCS12_SAFEBAG* bag, const Pkcs12Contents& contents, const char* password,
                           int iterations)
{
    switch (PKCS12_SAFEBAG_get_nid(bag))
    {
    case NID_keyBag:
    case NID_pkcs8ShroudedKeyBag:
    {
        // Both kinds of key bag end as shrouded ones. The source bag is passed to MakeBag for its
        // attributes alone, since its value is replaced by the newly encrypted key.
        const SignaturePointer shrouded = Shroud(KeyOf(bag, contents), password, iterations);
        return MakeBag(NID_pkcs8ShroudedKeyBag, ASN1_ITEM_rptr(X509_SIG), shrouded.get(), bag);
    }
    case NID_safeContentsBag:
    {
        const BagStackPointer nested = RewriteBags(PKCS12_SAFEBAG_get0_safes(bag), contents, password, iterations);
        return MakeBag(NID_safeContentsBag, ASN1_ITEM_rptr(PKCS12_SAFEBAGS), nested.get(), bag);
    }
    default:
    {
        // Nothing in it is encrypted with the password: it goes over as it is.
        auto* copy = static_cast<PKCS12_SAFEBAG*>(ASN1_item_dup(ASN1_ITEM_rptr(PKCS12_SAFEBAG), bag));
        Require(copy != nullptr);
        return copy;
    }
    }
}

BagStackPointer RewriteBags(const STACK_OF(PKCS12_SAFEBAG)* bags, const Pkcs12Contents& contents,
                            const char* password, int iterations)
{
    BagStackPointer rewritten(sk_PKCS12_SAFEBAG_new_null());
    Require(rewritten != nullptr);
    // For a null stack OpenSSL reports -1 elements, so the loop is skipped and the result is an
    // empty stack.
    for (int i = 0; i < sk_PKCS12_SAFEBAG_num(bags); ++i)
    {
        PushBag(rewritten.get(), RewriteBag(sk_PKCS12_SAFEBAG_value(bags, i), contents, password, iterations));
    }
    return rewritten;
}

} // namespace

Core::SimpleBuffer Pkcs12Writer::Write(const Pkcs12Contents& contents, const std::wstring& password,
                                          Crypto::FipsStandard target, int iterations)
{
    if (contents.key == nullptr || contents.certificate == nullptr)
    {
        Refuse(contents.key == nullptr ? "holds no private key" : "holds no certificate");
    }
    // A reading can hold a key and a certificate and still lack the parts, and without them there
    // is nothing to copy bag by bag.
    if (contents.parts.empty())
    {
        Refuse("was not read for a copy");
    }
    // Starts with an empty queue so that an exception thrown below does not report older errors.
    ERR_clear_error();
    const Pkcs12Password forms(password);
    // The empty password is written as the empty text, which the MAC and PBKDF2 both take.
    const char* text = forms.IsEmpty() ? "" : forms.Standard();

    const PartStackPointer parts(sk_PKCS7_new_null());
    Require(parts != nullptr);
    for (const Pkcs12Part& part : contents.parts)
    {
        const BagStackPointer bags = RewriteBags(part.bags.get(), contents, text, iterations);
        // Passing a cipher's identifier instead of a PKCS#12 scheme's makes OpenSSL use PBES2. The
        // length -1 means the text ends at its zero byte, and the NULL salt asks for a random one
        // of SaltLength bytes.
        PushPart(parts.get(), part.encrypted ? PKCS12_pack_p7encdata(NID_aes_256_cbc, text, -1, nullptr, SaltLength,
                                                                     iterations, bags.get())
                                             : PKCS12_pack_p7data(bags.get()));
    }
    // This encodes the parts into the authenticated safe, the content that the MAC covers, so it
    // has to come before the MAC is set. With 0 as the type the safe is plain PKCS#7 data.
    const Pkcs12Pointer container(PKCS12_add_safes(parts.get(), 0));
    Require(container != nullptr);
    if (target == Crypto::FipsStandard::Fips1403)
    {
        // A FIPS 140-3 module has no PKCS#12 key derivation: the MAC's key comes from PBKDF2.
        Pkcs12Pbmac1::Set(container.get(), text, static_cast<int>(std::strlen(text)), iterations, SaltLength,
                          EVP_sha256());
    }
    else
    {
        Require(PKCS12_set_mac(container.get(), text, -1, nullptr, SaltLength, iterations, EVP_sha256()) == 1);
    }

    const detail::OpenSslBioPointer sink = detail::MakeMemorySink();
    Require(sink != nullptr && i2d_PKCS12_bio(sink.get(), container.get()) == 1);
    return detail::CopyMemorySink(sink.get());
}

}} // namespace Torvex::Pkcs12
