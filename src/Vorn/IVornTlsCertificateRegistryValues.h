#pragma once

#include <boost/noncopyable.hpp>

#include <string>

namespace Torvex { namespace Vorn {

// Where the stored TLS certificate settings come from.
class IVornTlsCertificateRegistryValues : private boost::noncopyable
{
public:
    virtual ~IVornTlsCertificateRegistryValues() = default;

    // Fills in the certificate file, the protected password and the password's storage-format
    // version; what cannot be read is left as the caller gave it.
    virtual void ReadValues(std::wstring& certificateFile, std::wstring& password, std::wstring& toolVersion) = 0;
};

}} // namespace Torvex::Vorn
