#pragma once

#include "Threading/Mutex.h"
#include "Core/Singleton.h"

#include <openssl/types.h>

#include <atomic>

namespace Torvex { namespace Crypto {

// Sets OpenSSL up for the process: the library is initialised without reading a configuration
// file and the default provider is loaded. The legacy provider (RC2, RC4, DES, ...) is loaded on
// first need only: FIPS mode refuses all of its algorithms, so a validation never pays for it.
// OpenSSL 3 locks internally, so there are no lock callbacks.
// Created before main by namespace-scope initialisers; the providers are released at exit.
// No OpenSSL call may follow its destruction.
class OpenSslManager : public Core::Singleton<OpenSslManager, Core::CreationPolicyNew<OpenSslManager>,
                                        Core::LifetimePolicyAtExit<OpenSslManager>>
{
public:
    OpenSslManager();
    ~OpenSslManager() override;

    // Loads the legacy provider on the first call, so that RC2, RC4 and DES protected containers
    // open outside FIPS mode. False when it cannot be loaded (then only the default algorithms
    // exist). Any thread may call it; the error queue is left as it was.
    bool LoadLegacyProvider();
    bool IsLegacyProviderLoaded() const { return legacyProvider.load() != nullptr; }

private:
    OSSL_PROVIDER* defaultProvider;
    std::atomic<OSSL_PROVIDER*> legacyProvider;
    bool legacyProviderTried;
    Threading::Mutex legacyProviderMutex;
};

}} // namespace Torvex::Crypto
