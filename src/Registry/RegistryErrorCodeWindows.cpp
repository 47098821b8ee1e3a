#include "Registry/RegistryErrorCategory.h"

namespace Torvex { namespace Registry {

// The system registry's results are Win32 error numbers: the system category names them.
boost::system::error_code MakeRegistryErrorCode(int result)
{
    return boost::system::error_code(result, boost::system::system_category());
}

}} // namespace Torvex::Registry
