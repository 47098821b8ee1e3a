#pragma once

#include "Core/SimpleBuffer.h"

#include <boost/noncopyable.hpp>
#include <boost/shared_ptr.hpp>

#include <string>
#include <vector>

namespace Torvex { namespace Crypto {

class IX509Key;

// One X.509 certificate, possibly with the further certificates of its chain.
class IX509Certificate : private boost::noncopyable
{
public:
    virtual ~IX509Certificate() = default;

    // The first common name of the subject or the issuer; empty when there is none or when it
    // cannot be used as text (an embedded NUL character, a string that does not decode).
    virtual std::wstring GetSubjectCommonName() const = 0;
    virtual std::wstring GetIssuerCommonName() const = 0;
    // The certificate's public key.
    virtual boost::shared_ptr<IX509Key> GetPublicKey() const = 0;
    // The DER encoding of the certificate.
    virtual Core::SimpleBuffer GetAsDerImpl() const = 0;
    // True when the certificate came with a chain, even an empty one.
    virtual bool HasChain() const = 0;
    // The chain's certificates in the order in which they were handed over.
    virtual std::vector<boost::shared_ptr<IX509Certificate>> GetChain() const = 0;
};

}} // namespace Torvex::Crypto
