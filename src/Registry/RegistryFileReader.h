#pragma once

#include "Registry/RegistryFileEntry.h"
#include "Registry/RegistryFileText.h"
#include "Registry/RegistryHive.h"
#include "Core/SimpleBuffer.h"

#include <boost/shared_ptr.hpp>

#include <cstddef>
#include <string>
#include <vector>

namespace Torvex { namespace Registry {

// Reads one hive's store file in the registry editor's export format: the header
// "Windows Registry Editor Version 5.00" or "REGEDIT4", sections naming keys of this hive, and
// values as strings, dword:, hex: and hex(N): byte lists with line continuations; ';' comments.
// Key deletions ("[-...]") and value deletions ("=-") are rejected: a store file is a state,
// not a change set.
class RegistryFileReader
{
public:
    explicit RegistryFileReader(std::wstring hiveName);

    // False when the bytes are not in the format; ErrorLine() and ErrorReason() say where and why.
    bool Read(Core::ConstBufferDescriptor bytes);

    boost::shared_ptr<RegistryHive> GetHive() const { return hive_; }
    const RegistryFileText& GetText() const { return text_; }
    const std::vector<RegistryFileEntry>& GetEntries() const { return entries_; }
    bool IsVersion4() const { return version4_; }

    // The 1-based line of the fault; 0 when it concerns the file as a whole.
    std::size_t ErrorLine() const { return errorLine_; }
    const std::string& ErrorReason() const { return errorReason_; }

    static const wchar_t* const HeaderVersion5;
    static const wchar_t* const HeaderVersion4;

private:
    bool Fail(std::size_t lineIndex, const std::string& reason);
    bool ReadSection(std::size_t lineIndex, const std::wstring& line);
    bool ReadValue(std::size_t& lineIndex, const std::wstring& line);
    bool ReadData(std::size_t& lineIndex, const std::wstring& line, std::size_t position, RegistryHive::Value& value);
    bool ReadHexList(std::size_t& lineIndex, const std::wstring& line, std::size_t position,
                     std::vector<std::uint8_t>& bytes);

    std::wstring hiveName_;
    RegistryFileText text_;
    boost::shared_ptr<RegistryHive> hive_;
    std::vector<RegistryFileEntry> entries_;
    std::vector<std::wstring> currentKey_;
    bool inSection_ = false;
    bool version4_ = false;
    std::size_t errorLine_ = 0;
    std::string errorReason_;
};

}} // namespace Torvex::Registry
