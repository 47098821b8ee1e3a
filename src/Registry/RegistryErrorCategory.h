#pragma once

#include <boost/system/error_code.hpp>

namespace Torvex { namespace Registry {

// The registry's result numbers that the store reports.
namespace RegistryResult {
constexpr int Success = 0;
constexpr int FileNotFound = 2;
constexpr int AccessDenied = 5;
constexpr int BadFileType = 222;
constexpr int MoreData = 234;
constexpr int BadDatabase = 1009;
} // namespace RegistryResult

// The error category "registry": the registry's result numbers with its usual message texts.
const boost::system::error_category& GetRegistryErrorCategory();

// An error code for a registry result: the "registry" category for the store that stands in for
// the registry, the system category for the system registry.
boost::system::error_code MakeRegistryErrorCode(int result);

}} // namespace Torvex::Registry
