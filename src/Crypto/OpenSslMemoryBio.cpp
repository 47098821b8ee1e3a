/*
 * Moves bytes in and out of OpenSSL through memory BIOs for the certificate, request and key code:
 * a decoder reads from a source and, if it fails silently, has a reason queued before the throw,
 * while an encoder fills a sink that is copied out before it is freed.
 */
#include "Crypto/OpenSslMemoryBio.h"

#include "Crypto/CryptographicException.h"

#include <boost/system/error_code.hpp>

#include <openssl/asn1.h>
#include <openssl/err.h>

#include <cerrno>
#include <climits>

namespace Torvex { namespace Crypto { namespace detail {

OpenSslBioPointer MakeMemorySource(Core::ConstBufferDescriptor bytes)
{
    // A negative length would make OpenSSL measure the bytes as a C string.
    if (bytes.size > static_cast<std::uint64_t>(INT_MAX))
    {
        throw CryptographicException(TORVEX_THROW_LOCATION)
            << Core::TagErrorCode(boost::system::error_code(EINVAL, boost::system::generic_category()));
    }
    // OpenSSL wants a valid pointer even for no bytes.
    static const std::uint8_t empty = 0;
    const void* data = bytes.size == 0 ? &empty : bytes.data;
    // The cast keeps the value, since the check above stops at INT_MAX.
    return OpenSslBioPointer(BIO_new_mem_buf(data, static_cast<int>(bytes.size)));
}

void QueueNotEnoughDataIfNoError()
{
    // Peeking removes nothing, so a reason already queued stays there for the throw.
    if (ERR_peek_error() == 0)
    {
        ERR_raise(ERR_LIB_ASN1, ASN1_R_NOT_ENOUGH_DATA);
    }
}

OpenSslBioPointer MakeMemorySink()
{
    return OpenSslBioPointer(BIO_new(BIO_s_mem()));
}

Core::SimpleBuffer CopyMemorySink(BIO* sink)
{
    char* data = nullptr;
    const long length = BIO_get_mem_data(sink, &data);
    if (length <= 0 || data == nullptr)
    {
        return Core::SimpleBuffer(0);
    }
    return Core::SimpleBuffer(data, static_cast<std::uint64_t>(length));
}

}}} // namespace Torvex::Crypto::detail
