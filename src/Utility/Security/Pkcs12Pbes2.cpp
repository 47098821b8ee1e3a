/*
 * Unpacks PBES2 parameters in two stages: the constructor decodes the outer structure, and
 * DecodePbkdf2 later decodes the key derivation's own parameter. Prf, IterationCount and Salt read
 * what the second stage stored. The pointers handed out are borrowed and die with the object.
 */
#include "Utility/Security/Pkcs12Pbes2.h"

#include <openssl/objects.h>

namespace Torvex { namespace Utility { namespace Security {

Pkcs12Pbes2::Pkcs12Pbes2(const ASN1_TYPE* parameter)
    : parameters_(static_cast<PBE2PARAM*>(ASN1_TYPE_unpack_sequence(ASN1_ITEM_rptr(PBE2PARAM), parameter)))
{
}

const X509_ALGOR* Pkcs12Pbes2::Encryption() const
{
    return parameters_ != nullptr ? parameters_->encryption : nullptr;
}

const X509_ALGOR* Pkcs12Pbes2::KeyDerivation() const
{
    return parameters_ != nullptr ? parameters_->keyfunc : nullptr;
}

bool Pkcs12Pbes2::DecodePbkdf2()
{
    if (!pbkdf2Tried_)
    {
        // Set before the attempt, so a failed decode is not run again and does not queue its
        // errors twice.
        pbkdf2Tried_ = true;
        const X509_ALGOR* keyDerivation = KeyDerivation();
        if (keyDerivation != nullptr && OBJ_obj2nid(keyDerivation->algorithm) == NID_id_pbkdf2)
        {
            pbkdf2_.reset(static_cast<PBKDF2PARAM*>(
                ASN1_TYPE_unpack_sequence(ASN1_ITEM_rptr(PBKDF2PARAM), keyDerivation->parameter)));
        }
    }
    return pbkdf2_ != nullptr;
}

const X509_ALGOR* Pkcs12Pbes2::Prf() const
{
    return pbkdf2_ != nullptr ? pbkdf2_->prf : nullptr;
}

int Pkcs12Pbes2::PrfNid() const
{
    // Without a successful DecodePbkdf2 this also yields the SHA-1 default, so the result of that
    // call must be checked first.
    const X509_ALGOR* prf = Prf();
    return prf == nullptr ? NID_hmacWithSHA1 : OBJ_obj2nid(prf->algorithm);
}

const ASN1_INTEGER* Pkcs12Pbes2::IterationCount() const
{
    return pbkdf2_ != nullptr ? pbkdf2_->iter : nullptr;
}

const ASN1_OCTET_STRING* Pkcs12Pbes2::Salt() const
{
    if (pbkdf2_ == nullptr || pbkdf2_->salt == nullptr || pbkdf2_->salt->type != V_ASN1_OCTET_STRING)
    {
        return nullptr;
    }
    return pbkdf2_->salt->value.octet_string;
}

}}} // namespace Torvex::Utility::Security
