#pragma once

#include "Core/SimpleBuffer.h"

#include <boost/noncopyable.hpp>
#include <boost/shared_ptr.hpp>

namespace Torvex { namespace Crypto {

class IX509Key;

// A PKCS#10 certificate signing request.
class IX509CertificateSigningRequest : private boost::noncopyable
{
public:
    virtual ~IX509CertificateSigningRequest() = default;

    // The public key the request asks a certificate for.
    virtual boost::shared_ptr<IX509Key> GetPublicKey() const = 0;
    // The DER encoding of the request.
    virtual Core::SimpleBuffer GetAsDerImpl() const = 0;
};

}} // namespace Torvex::Crypto
