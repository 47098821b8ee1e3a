/*
 * Keeps a value's type, name and bytes together with a shared pointer to its key, and decodes
 * string data to a std::wstring on request. The throwing GetString calls the one with an error
 * code and adds the key and value names to the exception.
 */
#include "Registry/RegistryValue.h"

#include "Registry/RegistryErrorCategory.h"
#include "Registry/RegistryException.h"
#include "Registry/RegistryFileText.h"
#include "Registry/RegistryKey.h"

#include <utility>
#include <vector>

namespace Torvex { namespace Registry {

RegistryValue::RegistryValue(std::uint32_t valueType, std::wstring valueName, boost::shared_ptr<RegistryKey> owningKey,
                             Core::ConstBufferDescriptor valueData)
    : valueType_(valueType),
      valueName_(std::move(valueName)),
      owningKey_(std::move(owningKey)),
      valueData_(valueData.data, valueData.size)
{
}

RegistryValue::~RegistryValue() = default;

std::wstring RegistryValue::GetString(boost::system::error_code& error) const
{
    if (valueType_ != TypeString && valueType_ != TypeExpandString)
    {
        error = MakeRegistryErrorCode(RegistryResult::BadFileType);
        return std::wstring();
    }
    error = MakeRegistryErrorCode(RegistryResult::Success);

    // UTF-16 code units; an odd last byte is ignored.
    const std::size_t count = static_cast<std::size_t>(valueData_.Size() / 2);
    // Units are put together from bytes, low byte first, so the result depends neither on the
    // machine's byte order nor on the buffer's alignment: bytes 41 00 give 0x0041.
    std::vector<std::uint16_t> units(count);
    const std::uint8_t* data = valueData_.Data();
    for (std::size_t i = 0; i < count; ++i)
    {
        units[i] = static_cast<std::uint16_t>(data[2 * i] | (data[2 * i + 1] << 8));
    }
    // Empty data must skip this test, since back() needs an element.
    if (!units.empty() && units.back() == 0)
    {
        units.pop_back();
    }
    return RegistryFileText::FromUtf16(units.data(), units.size());
}

std::wstring RegistryValue::GetString() const
{
    boost::system::error_code error;
    std::wstring text = GetString(error);
    if (error)
    {
        // The key pointer may be null; the exception then carries an empty key name.
        throw RegistryException(TORVEX_THROW_LOCATION, error, owningKey_ ? owningKey_->GetKeyName() : std::wstring(),
                                valueName_);
    }
    return text;
}

}} // namespace Torvex::Registry
