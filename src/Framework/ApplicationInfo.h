#pragma once

#include "Core/Singleton.h"

#include <cstdint>
#include <string>

namespace Torvex { namespace Framework {

// Facts about the running process, read once when the service is created.
class ApplicationInfo : public Core::Singleton<ApplicationInfo, Core::CreationPolicyNew<ApplicationInfo>, Core::LifetimePolicyAtExit<ApplicationInfo>>
{
public:
    // Throws RuntimeException when the process's arguments cannot be read.
    ApplicationInfo();
    ~ApplicationInfo() override;

    // The program file as the system reports it (empty when it cannot be read).
    const std::wstring& GetExecutablePath() const { return executablePath_; }
    // The program file's directory, without a trailing separator.
    const std::wstring& GetExecutableDirectory() const { return executableDirectory_; }
    // The program file's name, extension included.
    const std::wstring& GetExecutableName() const { return executableName_; }
    // The current directory when the service was created.
    const std::wstring& GetWorkingDirectory() const { return workingDirectory_; }
    // The arguments after the program name, unquoted, joined with single blanks.
    const std::wstring& GetCommandLine() const { return commandLine_; }
    std::uint64_t GetProcessId() const { return processId_; }

    bool GetNewFolderStructure() const { return newFolderStructure_; }
    void SetNewFolderStructure(bool value) { newFolderStructure_ = value; }

private:
    std::wstring executablePath_;
    std::wstring executableDirectory_;
    std::wstring executableName_;
    std::wstring workingDirectory_;
    std::wstring commandLine_;
    std::uint64_t processId_ = 0;
    bool newFolderStructure_ = false;
};

}} // namespace Torvex::Framework
