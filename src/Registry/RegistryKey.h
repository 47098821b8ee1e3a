#pragma once

#include "Registry/Hive.h"
#include "Registry/RegistryKeyPlatform.h"

#include <boost/enable_shared_from_this.hpp>
#include <boost/noncopyable.hpp>
#include <boost/shared_ptr.hpp>
#include <boost/system/error_code.hpp>

#include <string>
#include <vector>

namespace Torvex { namespace Registry {

class RegistryValue;

// An open registry key, read-only. Made only by OpenExisting and owned by shared pointers;
// values read from it keep it open.
class RegistryKey : public boost::enable_shared_from_this<RegistryKey>, private boost::noncopyable
{
    struct ConstructionToken
    {
    };

public:
    // Opens an existing key below a hive, one path component at a time with `access`; empty
    // components (a leading, trailing or doubled backslash) stay on the same key, and an empty path
    // opens the hive's root. Throws RegistryException with the key name hive + "\" + path.
    static boost::shared_ptr<RegistryKey> OpenExisting(Hive hive, const std::wstring& path, unsigned long access);
    // The same; on failure sets `error` and returns an empty pointer. `error` is set in every case.
    static boost::shared_ptr<RegistryKey> OpenExisting(Hive hive, const std::wstring& path, unsigned long access,
                                                       boost::system::error_code& error);

    // Reads a value (an empty name is the key's default value). Throws RegistryException.
    boost::shared_ptr<RegistryValue> GetExistingValue(const std::wstring& name);
    // The same; on failure sets `error` and returns an empty pointer. `error` is set in every case.
    boost::shared_ptr<RegistryValue> GetExistingValue(const std::wstring& name, boost::system::error_code& error);

    // The hive's name, a backslash and the path given to OpenExisting; only the hive's name for
    // an empty path.
    const std::wstring& GetKeyName() const { return keyName_; }

    RegistryKey(ConstructionToken, Platform::OpenRegistryKeyPointer keyHandle, std::wstring keyName);
    ~RegistryKey();

private:
    static boost::shared_ptr<RegistryKey> Open(Hive hive, const std::wstring& path, unsigned long access,
                                               boost::system::error_code& error,
                                               Platform::RegistryFailureDetail& detail);

    Platform::OpenRegistryKeyPointer keyHandle_;
    std::wstring keyName_;
};

}} // namespace Torvex::Registry
