#include "Utility/OpenSslManager.h"

#include <openssl/crypto.h>
#include <openssl/err.h>
#include <openssl/provider.h>

namespace Torvex { namespace Utility {

namespace {

// Touched from namespace scope so that the library is set up before main.
const OpenSslManager& openSslManager = OpenSslManager::Instance();

} // namespace

OpenSslManager::OpenSslManager() : defaultProvider(nullptr), legacyProvider(nullptr)
{
    // No configuration file: the process behaves the same whatever the machine's openssl.cnf says.
    OPENSSL_init_crypto(OPENSSL_INIT_NO_LOAD_CONFIG | OPENSSL_INIT_ADD_ALL_CIPHERS | OPENSSL_INIT_ADD_ALL_DIGESTS,
                        nullptr);
    // Loading a provider explicitly switches off the implicit default provider, so load both.
    defaultProvider = OSSL_PROVIDER_load(nullptr, "default");
    legacyProvider = OSSL_PROVIDER_load(nullptr, "legacy");
    // A missing provider only narrows what opens; leave no error behind for an unrelated caller.
    ERR_clear_error();
}

OpenSslManager::~OpenSslManager()
{
    if (legacyProvider != nullptr)
    {
        OSSL_PROVIDER_unload(legacyProvider);
    }
    if (defaultProvider != nullptr)
    {
        OSSL_PROVIDER_unload(defaultProvider);
    }
}

}} // namespace Torvex::Utility
