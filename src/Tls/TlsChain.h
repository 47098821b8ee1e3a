#pragma once

#include "Tls/TlsPolicy.h"

#include <openssl/x509.h>

#include <vector>

namespace Torvex { namespace Tls {

// The chain a server sends from what the file holds: the leaf, then each certificate's issuer
// among the file's other certificates, up to a self-signed one or to a certificate whose issuer
// the file does not hold. The certificates are borrowed from the caller.
class TlsChain
{
public:
    static TlsChain Build(X509* leaf, const STACK_OF(X509)* others, const TlsPolicy& policy);

    // Leaf first; never empty when a leaf was given.
    const std::vector<X509*>& Certificates() const
    {
        return certificates_;
    }

    // Whether the last certificate is self-signed (the client's trust anchor), as the standard's
    // OpenSSL decides it.
    bool EndsSelfSigned() const
    {
        return endsSelfSigned_;
    }

private:
    std::vector<X509*> certificates_;
    bool endsSelfSigned_ = false;
};

}} // namespace Torvex::Tls
