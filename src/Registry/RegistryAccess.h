#pragma once

namespace Torvex { namespace Registry {

// Access masks of the registry, as callers pass them to RegistryKey::OpenExisting.
namespace RegistryAccess {
constexpr unsigned long GenericRead = 0x80000000UL;
constexpr unsigned long GenericWrite = 0x40000000UL;
constexpr unsigned long GenericAll = 0x10000000UL;
constexpr unsigned long KeyQueryValue = 0x0001UL;
constexpr unsigned long KeySetValue = 0x0002UL;
constexpr unsigned long KeyCreateSubKey = 0x0004UL;
constexpr unsigned long KeyEnumerateSubKeys = 0x0008UL;
constexpr unsigned long KeyNotify = 0x0010UL;
constexpr unsigned long KeyCreateLink = 0x0020UL;
constexpr unsigned long KeyWow64_64Key = 0x0100UL;
constexpr unsigned long KeyWow64_32Key = 0x0200UL;
constexpr unsigned long Delete = 0x00010000UL;
constexpr unsigned long ReadControl = 0x00020000UL;
constexpr unsigned long WriteDac = 0x00040000UL;
constexpr unsigned long WriteOwner = 0x00080000UL;
constexpr unsigned long KeyRead = 0x00020019UL;

// The rights that would change the store, which is read-only.
constexpr unsigned long ModifyingRights =
    GenericWrite | GenericAll | KeySetValue | KeyCreateSubKey | KeyCreateLink | Delete | WriteDac | WriteOwner;
} // namespace RegistryAccess

}} // namespace Torvex::Registry
