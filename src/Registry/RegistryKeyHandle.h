#pragma once

#include "Registry/RegistryHive.h"

#include <boost/noncopyable.hpp>
#include <boost/shared_ptr.hpp>

#include <string>
#include <utility>

namespace Torvex { namespace Registry {

// An open key of the store: the snapshot of its hive taken when the hive's root was opened, and
// the key's folded path in it. Closing the key is destroying the handle.
class RegistryKeyHandle : private boost::noncopyable
{
public:
    RegistryKeyHandle(boost::shared_ptr<const RegistryHive> hive, std::wstring keyPath)
        : hive_(std::move(hive)), keyPath_(std::move(keyPath))
    {
    }

    const RegistryHive& GetHive() const { return *hive_; }
    const boost::shared_ptr<const RegistryHive>& GetHivePointer() const { return hive_; }
    const std::wstring& GetKeyPath() const { return keyPath_; }

private:
    boost::shared_ptr<const RegistryHive> hive_;
    std::wstring keyPath_;
};

}} // namespace Torvex::Registry
