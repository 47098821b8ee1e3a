#pragma once

#include "Logging/LogLevel.h"
#include "Core/Singleton.h"

#include <exception>
#include <memory>
#include <string>

namespace Torvex { namespace Logging {

// The one object through which the system logs. Callers test IsEnabled(level) first and build
// the message only when it returns true; the Log overloads do not test the level themselves.
// Password values in messages are masked; namespace texts and exception descriptions are not.
class Logger : public Core::Singleton<Logger, Core::CreationPolicyNew<Logger>, Core::LifetimePolicyAtExit<Logger>>
{
public:
    Logger();
    ~Logger() override;

    bool IsEnabled(LogLevel level);

    void Log(LogLevel level, const std::string& message);
    void Log(LogLevel level, const std::exception& error, const std::string& message);
    void Log(LogLevel level, const std::string& namespaceText, const std::string& message);
    void Log(LogLevel level, const std::string& namespaceText, const std::wstring& message);
    void Log(LogLevel level, const std::string& namespaceText, const std::exception& error,
             const std::string& message);

    // Adds the namespaces named in the configuration to the enabled set.
    void LoadEnabledNamespaces();

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

// "[" + name + "] ", the namespace text callers pass to Log.
std::string FormatNamespace(const std::string& name);

}} // namespace Torvex::Logging
