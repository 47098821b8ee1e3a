#pragma once

#include <memory>

namespace Torvex { namespace Core {

// Releases an object with the one function of its kind (a free, close or unload function).
// unique_ptr never calls it for null, so an empty owner releases nothing.
template <auto ReleaseFunction>
struct FunctionDeleter
{
    template <typename T>
    void operator()(T* object) const noexcept
    {
        ReleaseFunction(object);
    }
};

// The owner of one object that ReleaseFunction releases: FunctionOwner<PKCS12, PKCS12_free>.
template <typename T, auto ReleaseFunction>
using FunctionOwner = std::unique_ptr<T, FunctionDeleter<ReleaseFunction>>;

}} // namespace Torvex::Core
