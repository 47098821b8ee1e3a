/*
 * Keeps a hive as a two-level map, from folded key path to the key's values and from folded value
 * name to the value. AddKey and SetValue take path components and fold them through MakeKeyPath.
 * The lookups fold only the value name, so a caller of HasKey or FindValue must have built the key
 * path with MakeKeyPath; a path with unfolded letters is not found.
 */
#include "Registry/RegistryHive.h"

#include <utility>

namespace Torvex { namespace Registry {

namespace {

wchar_t FoldCharacter(wchar_t c)
{
    // The fold goes to the capital: 0x61 becomes 0x41 and 0x450 becomes 0x400. The division sign
    // 0xF7 and the final sigma 0x3C2 lie inside the ranges but have no capital 0x20 below them, so
    // they stay.
    const auto code = static_cast<std::uint32_t>(c);
    if ((code >= 0x61 && code <= 0x7A) || (code >= 0xE0 && code <= 0xFE && code != 0xF7) ||
        (code >= 0x3B1 && code <= 0x3C9 && code != 0x3C2) || (code >= 0x430 && code <= 0x44F))
    {
        return static_cast<wchar_t>(code - 0x20);
    }
    if (code >= 0x450 && code <= 0x45F)
    {
        return static_cast<wchar_t>(code - 0x50);
    }
    return c;
}

} // namespace

RegistryHive::RegistryHive()
{
    // The root must exist from the start, or HasKey would deny the empty path in an empty hive.
    keys_[std::wstring()];
}

void RegistryHive::AddKey(const std::vector<std::wstring>& path)
{
    std::wstring keyPath;
    for (const std::wstring& component : path)
    {
        keyPath = MakeKeyPath(keyPath, component);
        // Indexing creates a missing key without values and leaves an existing key's values alone.
        keys_[keyPath];
    }
}

void RegistryHive::SetValue(const std::vector<std::wstring>& path, const std::wstring& name, Value value)
{
    AddKey(path);
    std::wstring keyPath;
    for (const std::wstring& component : path)
    {
        keyPath = MakeKeyPath(keyPath, component);
    }
    keys_[keyPath][FoldCase(name)] = std::move(value);
}

bool RegistryHive::HasKey(const std::wstring& keyPath) const
{
    return keys_.count(keyPath) != 0;
}

const RegistryHive::Value* RegistryHive::FindValue(const std::wstring& keyPath, const std::wstring& name) const
{
    const auto key = keys_.find(keyPath);
    if (key == keys_.end())
    {
        return nullptr;
    }
    const auto value = key->second.find(FoldCase(name));
    return value != key->second.end() ? &value->second : nullptr;
}

std::wstring RegistryHive::MakeKeyPath(const std::wstring& parentPath, const std::wstring& component)
{
    return parentPath.empty() ? FoldCase(component) : parentPath + L'\\' + FoldCase(component);
}

std::wstring RegistryHive::FoldCase(const std::wstring& text)
{
    std::wstring folded(text);
    for (wchar_t& c : folded)
    {
        c = FoldCharacter(c);
    }
    return folded;
}

}} // namespace Torvex::Registry
