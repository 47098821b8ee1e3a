#pragma once

#include <windows.h>

namespace Torvex { namespace Registry {

// An open key of the system registry, closed with RegCloseKey when the owner goes. A null
// handle owns nothing; the predefined root handles are never given to an owner.
class RegistryKeyHandle
{
public:
    explicit RegistryKeyHandle(HKEY key) : key_(key) {}
    ~RegistryKeyHandle();
    RegistryKeyHandle(const RegistryKeyHandle&) = delete;
    RegistryKeyHandle& operator=(const RegistryKeyHandle&) = delete;

    HKEY Get() const { return key_; }

private:
    HKEY key_;
};

}} // namespace Torvex::Registry
