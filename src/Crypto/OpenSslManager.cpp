#include "Crypto/OpenSslManager.h"

#include "Threading/ScopedLock.h"

#include <openssl/crypto.h>
#include <openssl/err.h>
#include <openssl/provider.h>

namespace Torvex { namespace Crypto {

namespace {

// Touched from namespace scope so that the library is set up before main.
const OpenSslManager& openSslManager = OpenSslManager::Instance();

} // namespace

OpenSslManager::OpenSslManager() : defaultProvider(nullptr), legacyProvider(nullptr), legacyProviderTried(false)
{
    // No configuration file: the process behaves the same whatever the machine's openssl.cnf says.
    // The cipher and digest name tables fill themselves on the first lookup by name; a validation
    // makes none.
    OPENSSL_init_crypto(OPENSSL_INIT_NO_LOAD_CONFIG, nullptr);
    // Loading a provider explicitly switches off the implicit default provider, which the legacy
    // one would do later; load the default one now.
    defaultProvider = OSSL_PROVIDER_load(nullptr, "default");
    // A missing provider only narrows what opens; leave no error behind for an unrelated caller.
    ERR_clear_error();
}

bool OpenSslManager::LoadLegacyProvider()
{
    if (legacyProvider.load() != nullptr)
    {
        return true;
    }
    Threading::ScopedLock lock(legacyProviderMutex);
    if (!legacyProviderTried)
    {
        legacyProviderTried = true;
        ERR_set_mark();
        legacyProvider.store(OSSL_PROVIDER_load(nullptr, "legacy"));
        ERR_pop_to_mark();
    }
    return legacyProvider.load() != nullptr;
}

OpenSslManager::~OpenSslManager()
{
    if (OSSL_PROVIDER* legacy = legacyProvider.load())
    {
        OSSL_PROVIDER_unload(legacy);
    }
    if (defaultProvider != nullptr)
    {
        OSSL_PROVIDER_unload(defaultProvider);
    }
}

}} // namespace Torvex::Crypto
