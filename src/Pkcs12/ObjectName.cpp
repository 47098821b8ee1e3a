/*
 * Looks an OpenSSL object up in the library's table and, when it has no entry there, writes out
 * its numbers; a null object gives the caller's fallback text.
 */
#include "Pkcs12/ObjectName.h"

#include <openssl/objects.h>

#include <array>

namespace Torvex { namespace Pkcs12 {

std::string ObjectName(const ASN1_OBJECT* object, const char* absent)
{
    if (object == nullptr)
    {
        return absent;
    }
    const int nid = OBJ_obj2nid(object);
    if (nid != NID_undef)
    {
        return OBJ_nid2sn(nid);
    }
    std::array<char, 128> text{};
    OBJ_obj2txt(text.data(), static_cast<int>(text.size()), object, 1);
    return text.data();
}

}} // namespace Torvex::Pkcs12
