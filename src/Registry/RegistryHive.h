#pragma once

#include <boost/noncopyable.hpp>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace Torvex { namespace Registry {

// The keys and values of one hive as read from its store file. Key paths are the components
// below the hive root; names compare without regard to letter case, as in the registry.
class RegistryHive : private boost::noncopyable
{
public:
    struct Value
    {
        std::uint32_t type;
        std::vector<std::uint8_t> data;
    };

    RegistryHive();

    // Makes the key and every key above it exist.
    void AddKey(const std::vector<std::wstring>& path);
    // Stores the value, replacing one of the same name; the key is made to exist.
    void SetValue(const std::vector<std::wstring>& path, const std::wstring& name, Value value);

    // Key paths here are folded (see MakeKeyPath); the root is the empty path.
    bool HasKey(const std::wstring& keyPath) const;
    const Value* FindValue(const std::wstring& keyPath, const std::wstring& name) const;

    // The folded path of a sub-key: parent path, a backslash, the folded component.
    static std::wstring MakeKeyPath(const std::wstring& parentPath, const std::wstring& component);
    // Folds letter case for comparisons (ASCII, Latin-1, Greek and Cyrillic letters).
    static std::wstring FoldCase(const std::wstring& text);

private:
    using ValueMap = std::map<std::wstring, Value>;
    std::map<std::wstring, ValueMap> keys_;
};

}} // namespace Torvex::Registry
