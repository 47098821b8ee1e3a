#include "Tls/TlsChain.h"

#include <openssl/x509v3.h>

#include <algorithm>

namespace Torvex { namespace Tls {

namespace {

bool IsSelfSigned(X509* certificate, const TlsPolicy& policy)
{
    if (policy.SelfSignedNeedsCertificateSigning())
    {
        // 1.0.2's test: its own issuer by name and key identifier, and keyUsage, if present,
        // allows keyCertSign.
        return X509_check_issued(certificate, certificate) == X509_V_OK;
    }
    // OpenSSL 3's test: its own issuer by name and key identifier, keyUsage aside.
    return (X509_get_extension_flags(certificate) & EXFLAG_SS) != 0;
}

X509* FindIssuer(X509* subject, const STACK_OF(X509)* others, const std::vector<X509*>& taken)
{
    const int count = others == nullptr ? 0 : sk_X509_num(others);
    for (int index = 0; index < count; ++index)
    {
        X509* candidate = sk_X509_value(others, index);
        if (candidate == nullptr || std::find(taken.begin(), taken.end(), candidate) != taken.end())
        {
            continue;
        }
        if (X509_check_issued(candidate, subject) == X509_V_OK)
        {
            return candidate;
        }
    }
    return nullptr;
}

} // namespace

TlsChain TlsChain::Build(X509* leaf, const STACK_OF(X509)* others, const TlsPolicy& policy)
{
    TlsChain chain;
    if (leaf == nullptr)
    {
        return chain;
    }
    X509* current = leaf;
    chain.certificates_.push_back(current);
    // Each certificate at most once, so a loop of issuers ends.
    while (!IsSelfSigned(current, policy))
    {
        current = FindIssuer(current, others, chain.certificates_);
        if (current == nullptr)
        {
            return chain;
        }
        chain.certificates_.push_back(current);
    }
    chain.endsSelfSigned_ = true;
    return chain;
}

}} // namespace Torvex::Tls
