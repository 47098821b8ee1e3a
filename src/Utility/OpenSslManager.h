#pragma once

#include "Utility/Singleton.h"

#include <openssl/types.h>

namespace Torvex { namespace Utility {

// Sets OpenSSL up for the process: the library is initialised without reading a configuration
// file, and the default and legacy providers are loaded, so that RC2, RC4 and DES protected
// containers open outside FIPS mode. OpenSSL 3 locks internally, so there are no lock callbacks.
// Created before main by namespace-scope initialisers; the providers are released at exit.
// No OpenSSL call may follow its destruction.
class OpenSslManager : public Singleton<OpenSslManager, CreationPolicyNew<OpenSslManager>,
                                        LifetimePolicyAtExit<OpenSslManager>>
{
public:
    OpenSslManager();
    ~OpenSslManager() override;

    // False when the legacy provider could not be loaded (then only the default algorithms exist).
    bool IsLegacyProviderLoaded() const { return legacyProvider != nullptr; }

private:
    OSSL_PROVIDER* defaultProvider;
    OSSL_PROVIDER* legacyProvider;
};

}} // namespace Torvex::Utility
