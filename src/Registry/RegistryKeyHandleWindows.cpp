/*
 * Destroying the owner closes its registry handle, unless that is null.
 */
#include "Registry/RegistryKeyHandleWindows.h"

namespace Torvex { namespace Registry {

RegistryKeyHandle::~RegistryKeyHandle()
{
    if (key_ != nullptr)
    {
        RegCloseKey(key_);
    }
}

}} // namespace Torvex::Registry
