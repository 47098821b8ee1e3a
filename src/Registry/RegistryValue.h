#pragma once

#include "Core/SimpleBuffer.h"

#include <boost/noncopyable.hpp>
#include <boost/shared_ptr.hpp>
#include <boost/system/error_code.hpp>

#include <cstdint>
#include <string>

namespace Torvex { namespace Registry {

class RegistryKey;

// One value as read from a key: a snapshot of its type and bytes. It keeps its key open.
class RegistryValue : private boost::noncopyable
{
public:
    static constexpr std::uint32_t TypeString = 1;        // REG_SZ
    static constexpr std::uint32_t TypeExpandString = 2;  // REG_EXPAND_SZ
    static constexpr std::uint32_t TypeBinary = 3;        // REG_BINARY
    static constexpr std::uint32_t TypeDword = 4;         // REG_DWORD
    static constexpr std::uint32_t TypeMultiString = 7;   // REG_MULTI_SZ
    static constexpr std::uint32_t TypeQword = 11;        // REG_QWORD

    RegistryValue(std::uint32_t valueType, std::wstring valueName, boost::shared_ptr<RegistryKey> owningKey,
                  Core::ConstBufferDescriptor valueData);
    virtual ~RegistryValue();

    // The text of a REG_SZ or REG_EXPAND_SZ value as stored (no expansion), without one final
    // terminating zero; further zeros stay. Any other type is error 222; throws RegistryException.
    std::wstring GetString() const;
    // The same; on failure sets `error` and returns an empty string. `error` is set in every case.
    std::wstring GetString(boost::system::error_code& error) const;

    std::uint32_t GetType() const { return valueType_; }
    const std::wstring& GetName() const { return valueName_; }
    const boost::shared_ptr<RegistryKey>& GetKey() const { return owningKey_; }
    Core::ConstBufferDescriptor GetData() const { return {valueData_.Data(), valueData_.Size()}; }

private:
    std::uint32_t valueType_;
    std::wstring valueName_;
    boost::shared_ptr<RegistryKey> owningKey_;
    Core::SimpleBuffer valueData_;
};

}} // namespace Torvex::Registry
