/*
 * Adds up the key-derivation work that a PKCS#12 file declares and throws once the sum passes a
 * limit. ChargeVisible takes the counts readable without a password; ChargeBags takes the key bags
 * of a part decrypted later, on the same object, so that the running total spans the file. Both
 * end in Charge, which alone compares the total with the limit, while Iterations turns an
 * algorithm identifier into a count. Nothing here derives a key, so callers must charge before
 * they derive.
 */
#include "Utility/Security/Pkcs12IterationBudget.h"

#include "Utility/ErrorInfo.h"
#include "Utility/Framework/ConfigurationManager.h"
#include "Utility/Security/FipsAlgorithmUse.h"
#include "Utility/Security/KeyDerivationLimitException.h"
#include "Utility/Security/OpenSslPointer.h"
#include "Utility/Security/Pkcs12Pbes2.h"

#include <openssl/asn1t.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/objects.h>

#include <algorithm>
#include <limits>
#include <memory>

namespace Torvex { namespace Utility { namespace Security {

const char* const Pkcs12IterationBudget::SettingKey = "Torvex.Library.Security.MaxKeyDerivationIterations";

namespace {

constexpr std::uint64_t MaxCount = static_cast<std::uint64_t>(std::numeric_limits<std::int32_t>::max());

using ScryptParametersPointer = detail::OpenSslPointer<SCRYPT_PARAMS, SCRYPT_PARAMS_free>;

// Gives an owning pointer, null when the parameter is absent, is no SEQUENCE or does not decode;
// callers must test it.
template <class Pointer>
Pointer Unpack(const ASN1_ITEM* item, const ASN1_TYPE* parameter)
{
    return Pointer(static_cast<typename Pointer::element_type*>(ASN1_TYPE_unpack_sequence(item, parameter)));
}

// Takes the count as text because a value beyond 64 bits has no number to print.
[[noreturn]] void ThrowUnusableCount(const std::string& use, const std::string& count)
{
    throw KeyDerivationLimitException(TORVEX_THROW_LOCATION)
        << TagErrorMessage("Unusable key-derivation iteration count")
        << TagOperatorReason("the " + use + " declares the iteration count " + count +
                             ", which is not a usable count (1 to " + std::to_string(MaxCount) + ")");
}

// A count of 1 to 2^31-1; an absent count is 1, as OpenSSL reads it.
std::uint64_t Count(const ASN1_INTEGER* value, const std::string& use)
{
    if (value == nullptr)
    {
        return 1;
    }
    std::int64_t count = 0;
    if (ASN1_INTEGER_get_int64(&count, value) != 1)
    {
        ERR_clear_error();
        ThrowUnusableCount(use, "beyond 64 bits");
    }
    // 0 and -5 fail the first test, 2147483648 the second; the cast is reached only by positive
    // values.
    if (count < 1 || static_cast<std::uint64_t>(count) > MaxCount)
    {
        ThrowUnusableCount(use, std::to_string(count));
    }
    return static_cast<std::uint64_t>(count);
}

// Tests by division before multiplying, since a wrapped product could look small and pass the
// limit. With a = 2^63 and b = 2, the maximum divided by 2 is 2^63-1, less than a, so the result
// is the maximum.
std::uint64_t SaturatingProduct(std::uint64_t a, std::uint64_t b)
{
    return b != 0 && a > std::numeric_limits<std::uint64_t>::max() / b ? std::numeric_limits<std::uint64_t>::max()
                                                                       : a * b;
}

// A missing, negative or oversized scrypt parameter becomes the maximum, so it counts as huge work
// rather than none, unless another factor is 0.
std::uint64_t Small(const ASN1_INTEGER* value)
{
    std::uint64_t number = 0;
    if (value == nullptr || ASN1_INTEGER_get_uint64(&number, value) != 1)
    {
        ERR_clear_error();
        return std::numeric_limits<std::uint64_t>::max();
    }
    return number;
}

// These schemes share one parameter structure, PBEPARAM (salt and count), which lets Iterations
// decode them all in the same way.
bool IsPbes1(int nid)
{
    switch (nid)
    {
    case NID_pbe_WithSHA1And128BitRC4:
    case NID_pbe_WithSHA1And40BitRC4:
    case NID_pbe_WithSHA1And3_Key_TripleDES_CBC:
    case NID_pbe_WithSHA1And2_Key_TripleDES_CBC:
    case NID_pbe_WithSHA1And128BitRC2_CBC:
    case NID_pbe_WithSHA1And40BitRC2_CBC:
    case NID_pbeWithMD2AndDES_CBC:
    case NID_pbeWithMD5AndDES_CBC:
    case NID_pbeWithMD2AndRC2_CBC:
    case NID_pbeWithMD5AndRC2_CBC:
    case NID_pbeWithSHA1AndDES_CBC:
    case NID_pbeWithSHA1AndRC2_CBC:
        return true;
    default:
        return false;
    }
}

std::uint64_t ConfiguredLimit()
{
    const auto configured =
        ConfigurationManager::Instance().InternalGet<std::uint64_t>(Pkcs12IterationBudget::SettingKey, 0);
    // The setting can only raise the limit: 5,000 gives 10,000,000, while 50,000,000 stays as it
    // is.
    return std::max(configured, Pkcs12IterationBudget::DefaultLimit);
}

} // namespace

std::uint64_t Pkcs12IterationBudget::Iterations(const X509_ALGOR* algorithm, const std::string& use)
{
    if (algorithm == nullptr || algorithm->algorithm == nullptr)
    {
        return 0;
    }
    const int nid = OBJ_obj2nid(algorithm->algorithm);
    if (IsPbes1(nid))
    {
        const auto parameters =
            Unpack<detail::OpenSslPbeParametersPointer>(ASN1_ITEM_rptr(PBEPARAM), algorithm->parameter);
        return parameters ? Count(parameters->iter, use) : 0;
    }
    if (nid != NID_pbes2)
    {
        return 0;
    }
    Pkcs12Pbes2 parameters(algorithm->parameter);
    const X509_ALGOR* keyDerivation = parameters.KeyDerivation();
    if (keyDerivation == nullptr)
    {
        return 0;
    }
    switch (OBJ_obj2nid(keyDerivation->algorithm))
    {
    case NID_id_pbkdf2:
        // The count is read only after the PBKDF2 parameters have decoded.
        return parameters.DecodePbkdf2() ? Count(parameters.IterationCount(), use) : 0;
    case NID_id_scrypt:
    {
        const auto kdf =
            Unpack<ScryptParametersPointer>(ASN1_ITEM_rptr(SCRYPT_PARAMS), keyDerivation->parameter);
        if (!kdf)
        {
            return 0;
        }
        // N = 16384, r = 8, p = 1 counts as 131,072. Once the inner product saturates, a nonzero p
        // keeps it at the maximum.
        return SaturatingProduct(SaturatingProduct(Small(kdf->costParameter), Small(kdf->blockSize)),
                                 Small(kdf->parallelizationParameter));
    }
    default:
        return 0;
    }
}

void Pkcs12IterationBudget::Charge(std::uint64_t iterations, const std::string& use)
{
    // The sum saturates as well, so a huge charge cannot wrap the total back below the limit.
    total_ = std::numeric_limits<std::uint64_t>::max() - total_ < iterations ? std::numeric_limits<std::uint64_t>::max()
                                                                              : total_ + iterations;
    if (total_ <= DefaultLimit)
    {
        return;
    }
    // 0 means not looked up yet; ConfiguredLimit never returns less than the default, so the
    // lookup happens once per object.
    if (limit_ == 0)
    {
        limit_ = ConfiguredLimit();
    }
    // A total equal to the limit passes. Charges of 6,000,000 and 5,000,000 make 11,000,000, which
    // throws unless the setting allows at least that much.
    if (total_ > limit_)
    {
        throw KeyDerivationLimitException(TORVEX_THROW_LOCATION)
            << TagErrorMessage("Too much key-derivation work asked for")
            << TagOperatorReason("asks for " + std::to_string(total_) + " key-derivation iterations (the " + use +
                                 ": " + std::to_string(iterations) + "), more than the limit of " +
                                 std::to_string(limit_) + " (setting " + SettingKey + ")");
    }
}

// Only shrouded key bags cost a derivation here; a nested safe goes back through ChargeBags, so
// key bags inside it count too.
void Pkcs12IterationBudget::ChargeBag(const PKCS12_SAFEBAG* bag)
{
    switch (PKCS12_SAFEBAG_get_nid(bag))
    {
    case NID_pkcs8ShroudedKeyBag:
    {
        const X509_ALGOR* algorithm = nullptr;
        // The algorithm pointer is borrowed from the bag and must not be freed.
        X509_SIG_get0(PKCS12_SAFEBAG_get0_pkcs8(bag), &algorithm, nullptr);
        const std::string use = GetFipsAlgorithmUseText(FipsAlgorithmUse::KeyBagEncryption);
        Charge(Iterations(algorithm, use), use);
        break;
    }
    case NID_safeContentsBag:
        ChargeBags(PKCS12_SAFEBAG_get0_safes(bag));
        break;
    default:
        break;
    }
}

void Pkcs12IterationBudget::ChargeBags(const STACK_OF(PKCS12_SAFEBAG)* bags)
{
    // A null stack reports -1 elements, so the loop does not run.
    for (int i = 0; i < sk_PKCS12_SAFEBAG_num(bags); ++i)
    {
        ChargeBag(sk_PKCS12_SAFEBAG_value(bags, i));
    }
}

void Pkcs12IterationBudget::ChargeVisible(PKCS12* container)
{
    if (PKCS12_mac_present(container))
    {
        const ASN1_INTEGER* iterations = nullptr;
        PKCS12_get0_mac(nullptr, nullptr, nullptr, &iterations, container);
        const std::string use = GetFipsAlgorithmUseText(FipsAlgorithmUse::Mac);
        // A MAC without a count is charged as 1, through Count.
        Charge(Count(iterations, use), use);
    }
    // Decoding only: nothing is derived here. A container whose parts do not decode fails later.
    ERR_set_mark();
    // The mark around this call drops only the errors it queues and keeps older ones; the part's
    // own decode below does the same.
    const detail::OpenSslPkcs7StackPointer parts(PKCS12_unpack_authsafes(container));
    ERR_pop_to_mark();
    for (int i = 0; parts && i < sk_PKCS7_num(parts.get()); ++i)
    {
        PKCS7* part = sk_PKCS7_value(parts.get(), i);
        switch (OBJ_obj2nid(part->type))
        {
        case NID_pkcs7_data:
        {
            ERR_set_mark();
            const detail::OpenSslSafeBagStackPointer bags(PKCS12_unpack_p7data(part));
            ERR_pop_to_mark();
            if (bags)
            {
                ChargeBags(bags.get());
            }
            break;
        }
        case NID_pkcs7_encrypted:
            // The algorithm sits in the part's unencrypted header, so its cost is known before
            // decryption. The bags inside are not visible yet and are left to ChargeBags.
            if (part->d.encrypted != nullptr && part->d.encrypted->enc_data != nullptr)
            {
                const std::string use = GetFipsAlgorithmUseText(FipsAlgorithmUse::CertificateBagEncryption);
                Charge(Iterations(part->d.encrypted->enc_data->algorithm, use), use);
            }
            break;
        default:
            break;
        }
    }
}

}}} // namespace Torvex::Utility::Security
