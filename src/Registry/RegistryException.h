#pragma once

#include "Core/TracedException.h"

#include <boost/system/error_code.hpp>

#include <string>

namespace Torvex { namespace Registry {

// A failed registry operation: the result code, the key path (hive name, backslash, sub-key
// path) and the value name, which is empty for failures of the key itself.
class RegistryException : public Core::TracedException
{
public:
    RegistryException(const Core::ThrowLocation& location, const boost::system::error_code& error,
                      const std::wstring& keyPath, const std::wstring& valueName);
    RegistryException(const RegistryException&) = default;
    ~RegistryException() noexcept override = default;

    const std::wstring& GetKeyPath() const { return keyPath_; }
    const std::wstring& GetValueName() const { return valueName_; }

protected:
    // The key path, then the value name, each on a line of its own.
    std::string DescribeOwnInfos() const override;

private:
    std::wstring keyPath_;
    std::wstring valueName_;
};

}} // namespace Torvex::Registry
