/*
 * Opens a key by splitting its path and descending one component at a time through
 * Platform::OpenKey, then reads values from the open handle through Platform::QueryValue. Both
 * OpenExisting overloads go through Open, and the throwing GetExistingValue calls the one that
 * sets an error code, so success is decided in one place and only the reporting differs. Platform
 * result numbers become error codes in MakeRegistryErrorCode. A value is given a shared pointer to
 * its key, which is why the key itself must be owned by one.
 */
#include "Registry/RegistryKey.h"

#include "Registry/RegistryErrorCategory.h"
#include "Registry/RegistryException.h"
#include "Registry/RegistryValue.h"
#include "Core/ErrorInfo.h"
#include "Core/SimpleBuffer.h"

#include <boost/make_shared.hpp>

#include <memory>
#include <utility>

namespace Torvex { namespace Registry {

namespace {

// A first guess in bytes: a value of up to 256 bytes takes one query, a larger one at least two.
constexpr std::uint32_t InitialValueBufferSize = 256;

// Gives at least one component, since an empty path yields one empty string. A doubled backslash
// yields an empty component, for which Platform::OpenKey opens the same key once more.
std::vector<std::wstring> SplitPath(const std::wstring& path)
{
    std::vector<std::wstring> components;
    std::size_t start = 0;
    while (true)
    {
        const std::size_t separator = path.find(L'\\', start);
        if (separator == std::wstring::npos)
        {
            components.push_back(path.substr(start));
            return components;
        }
        components.push_back(path.substr(start, separator - start));
        start = separator + 1;
    }
}

// Each level is opened from the one before it with the caller's rights; the previous key closes
// as soon as the deeper one is open, every key closes on failure, and the root is never closed.
int OpenKeyPath(Hive hive, const std::vector<std::wstring>& components, unsigned long access,
                Platform::OpenRegistryKeyPointer& key, Platform::RegistryFailureDetail& detail)
{
    // Null until the first component is open, which makes Platform::OpenKey start at the hive's
    // root.
    Platform::OpenRegistryKeyPointer current;
    for (const std::wstring& component : components)
    {
        Platform::OpenRegistryKeyPointer child;
        const int result = Platform::OpenKey(hive, current.get(), component, access, child, detail);
        if (result != RegistryResult::Success)
        {
            return result;
        }
        current = std::move(child);
    }
    // SplitPath gives at least one component, so the key is not null here; GetExistingValue relies
    // on that when it dereferences the handle.
    key = std::move(current);
    return RegistryResult::Success;
}

} // namespace

// Public because make_shared has to call it; the token's type is private, so outside code cannot
// name it.
RegistryKey::RegistryKey(ConstructionToken, Platform::OpenRegistryKeyPointer keyHandle, std::wstring keyName)
    : keyHandle_(std::move(keyHandle)), keyName_(std::move(keyName))
{
}

// OpenRegistryKey is an incomplete type here. That is enough, because the handle is released
// through OpenRegistryKeyCloser, which each platform's file defines.
RegistryKey::~RegistryKey() = default;

boost::shared_ptr<RegistryKey> RegistryKey::Open(Hive hive, const std::wstring& path, unsigned long access,
                                                 boost::system::error_code& error,
                                                 Platform::RegistryFailureDetail& detail)
{
    Platform::OpenRegistryKeyPointer handle;
    const int result = OpenKeyPath(hive, SplitPath(path), access, handle, detail);
    // Set before the test, so that success also overwrites whatever the caller's variable held.
    error = MakeRegistryErrorCode(result);
    if (result != RegistryResult::Success)
    {
        return boost::shared_ptr<RegistryKey>();
    }
    std::wstring keyName = GetHiveName(hive);
    if (!path.empty())
    {
        keyName += L'\\' + path;
    }
    return boost::make_shared<RegistryKey>(ConstructionToken(), std::move(handle), std::move(keyName));
}

boost::shared_ptr<RegistryKey> RegistryKey::OpenExisting(Hive hive, const std::wstring& path, unsigned long access,
                                                         boost::system::error_code& error)
{
    Platform::RegistryFailureDetail detail;
    return Open(hive, path, access, error, detail);
}

boost::shared_ptr<RegistryKey> RegistryKey::OpenExisting(Hive hive, const std::wstring& path, unsigned long access)
{
    boost::system::error_code error;
    // The overload with an error code drops this detail, so Open is called directly to keep it for
    // the exception.
    Platform::RegistryFailureDetail detail;
    boost::shared_ptr<RegistryKey> key = Open(hive, path, access, error, detail);
    if (error)
    {
        RegistryException failure(TORVEX_THROW_LOCATION, error, GetHiveName(hive) + L'\\' + path, std::wstring());
        // Without a reason the exception carries just the error code and the key name, as for a
        // key that does not exist.
        if (!detail.reason.empty())
        {
            failure << Core::TagErrorMessage(detail.reason) << Core::TagOperatorReason(detail.reason)
                    << Core::TagErrorPath(detail.file);
        }
        throw failure;
    }
    return key;
}

boost::shared_ptr<RegistryValue> RegistryKey::GetExistingValue(const std::wstring& name,
                                                               boost::system::error_code& error)
{
    std::uint32_t type = 0;
    // Goes in as the buffer's capacity and comes back as the value's length. A 300-byte value
    // turns 256 into 300 with MoreData, and the second query then has a 300-byte buffer; the loop
    // goes on only if the value has grown again.
    std::uint32_t size = InitialValueBufferSize;
    auto buffer = std::make_unique<Core::SimpleBuffer>(size);
    int result = Platform::QueryValue(*keyHandle_, name, type, buffer->Data(), size);
    while (result == RegistryResult::MoreData)
    {
        // The value may grow between the calls: ask again with the size just reported.
        buffer = std::make_unique<Core::SimpleBuffer>(size);
        result = Platform::QueryValue(*keyHandle_, name, type, buffer->Data(), size);
    }
    error = MakeRegistryErrorCode(result);
    if (result != RegistryResult::Success)
    {
        return boost::shared_ptr<RegistryValue>();
    }
    // The length reported by the query bounds the data, not the capacity: a 4-byte value still
    // sits in a 256-byte buffer.
    return boost::make_shared<RegistryValue>(type, name, shared_from_this(),
                                             Core::ConstBufferDescriptor{buffer->Data(), size});
}

boost::shared_ptr<RegistryValue> RegistryKey::GetExistingValue(const std::wstring& name)
{
    boost::system::error_code error;
    boost::shared_ptr<RegistryValue> value = GetExistingValue(name, error);
    if (error)
    {
        throw RegistryException(TORVEX_THROW_LOCATION, error, keyName_, name);
    }
    return value;
}

}} // namespace Torvex::Registry
