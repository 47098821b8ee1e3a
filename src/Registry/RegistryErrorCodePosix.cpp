#include "Registry/RegistryErrorCategory.h"

namespace Torvex { namespace Registry {

// The store's results carry the registry's numbers; their own category gives them the
// registry's texts on every platform.
boost::system::error_code MakeRegistryErrorCode(int result)
{
    return boost::system::error_code(result, GetRegistryErrorCategory());
}

}} // namespace Torvex::Registry
