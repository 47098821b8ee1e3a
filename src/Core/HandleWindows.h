#pragma once

#include "Core/FunctionOwner.h"

#include <memory>
#include <type_traits>

#include <windows.h>

namespace Torvex { namespace Core {

// The owner of one handle of the kind that CloseFunction closes: it closes the handle when it
// goes, and it moves.
template <typename T, auto CloseFunction>
using OwnerWindows = FunctionOwner<T, CloseFunction>;

namespace detail {

// Wrapped, because the address of an imported function is no constant to instantiate a template with.
inline void CloseKernelHandle(HANDLE handle) noexcept
{
    ::CloseHandle(handle);
}

inline void FreeLocalMemory(void* memory) noexcept
{
    ::LocalFree(memory);
}

// The whole block, as the allocator knows its size, is overwritten before it is freed.
inline void WipeAndFreeLocalMemory(void* memory) noexcept
{
    ::SecureZeroMemory(memory, ::LocalSize(memory));
    ::LocalFree(memory);
}

inline void FreeSecurityIdentifier(void* sid) noexcept
{
    ::FreeSid(sid);
}

inline void CloseRegistryKey(HKEY key) noexcept
{
    ::RegCloseKey(key);
}

inline void UnloadModule(HMODULE module) noexcept
{
    ::FreeLibrary(module);
}

} // namespace detail

// A kernel object: a file, process, thread, mutex or snapshot.
using HandleWindows = OwnerWindows<void, detail::CloseKernelHandle>;
// Memory that a Windows call allocated with LocalAlloc for the caller.
template <typename T>
using LocalMemoryWindows = OwnerWindows<T, detail::FreeLocalMemory>;
// The same for memory that holds secret bytes.
template <typename T>
using SecretLocalMemoryWindows = OwnerWindows<T, detail::WipeAndFreeLocalMemory>;
// A security identifier from AllocateAndInitializeSid.
using SidWindows = OwnerWindows<void, detail::FreeSecurityIdentifier>;
// An open key of the system registry (never one of the predefined roots, which are not closed).
using RegistryKeyOwnerWindows = OwnerWindows<std::remove_pointer_t<HKEY>, detail::CloseRegistryKey>;
// A library loaded with LoadLibrary.
using ModuleWindows = OwnerWindows<std::remove_pointer_t<HMODULE>, detail::UnloadModule>;

// Kernel calls report failure as null or as INVALID_HANDLE_VALUE: both give an empty owner.
inline HandleWindows OwnHandle(HANDLE handle)
{
    return HandleWindows(handle == INVALID_HANDLE_VALUE ? nullptr : handle);
}

}} // namespace Torvex::Core
