/*
 * Turns a log call into one finished text entry and passes it to the producer that the constructor
 * gets from LogProducerFactory. The narrow overloads meet in Impl::Write, which joins line prefix,
 * namespace text, masked message and exception text; the wide overload builds its entry in the
 * same order, without an exception. A Fatal call first sends the version as an entry of its own.
 * Entries leave through WriteEntry, which hands a std::exception from the producer to
 * LogUnavailableNotice instead of the caller.
 */
#include "Logging/Logger.h"

#include "Framework/ConfigurationManager.h"
#include "Framework/VersionInformation.h"
#include "Logging/ILogProducer.h"
#include "Logging/LogLinePrefix.h"
#include "Logging/LogProducerFactory.h"
#include "Logging/LogUnavailableNotice.h"
#include "Logging/RedactPasswords.h"
#include "Logging/SplitNamespaceList.h"
#include "Core/StringConversion.h"

#include <boost/function.hpp>
#include <boost/shared_ptr.hpp>

#include <cstddef>
#include <set>

namespace Torvex { namespace Logging {

namespace {


const char* const EnabledNamespacesKey = "Torvex.Library.Diagnostics.EnabledNamespaces";

// Room for the prefix, so that the entry is built with one allocation.
constexpr std::size_t PrefixReserve = 64;

// A log that cannot be written (a full disk, a folder taken away) is reported once; the
// program goes on without it.
template <class Entry>
void WriteEntry(ILogProducer& producer, LogLevel level, const Entry& entry)
{
    try
    {
        producer.Log(level, entry);
    }
    catch (const std::exception& error)
    {
        LogUnavailableNotice::Report(error);
    }
}

} // namespace

struct Logger::Impl
{
    boost::shared_ptr<ILogProducer> producer;
    std::set<std::string> enabledNamespaces;
    boost::function<void()> namespaceLoader;

    // Does nothing below Fatal. It must run before the caller's own entry is written, so that the
    // version precedes the fatal message in the log.
    void WriteVersionLine(LogLevel level)
    {
        if (level != LogLevel::Fatal)
            return;
        std::string line = MakeLinePrefix(LogLevel::Fatal);
        // The build's version, so that a fatal record names the program that wrote it.
        line += "Version: ";
        line += Application::VersionInformation::Instance().ToString();
        WriteEntry(*producer, LogLevel::Fatal, line);
    }

    void Write(LogLevel level, const std::string* namespaceText, const std::exception* error,
               const std::string& message)
    {
        WriteVersionLine(level);
        const char* description = error != nullptr ? error->what() : nullptr;
        std::string entry;
        // The 64 for a description is an estimate, and a longer one makes the string grow. A
        // 6-byte namespace text and a 20-byte message reserve 90 bytes, or 154 with an exception.
        entry.reserve(PrefixReserve + (namespaceText != nullptr ? namespaceText->size() : 0) + message.size() +
                      (description != nullptr ? 64 : 0));
        AppendLinePrefix(entry, level);
        if (namespaceText != nullptr)
            entry += *namespaceText;
        AppendRedactedPasswords(entry, message);
        if (description != nullptr)
        {
            // The description starts on a new line, without a prefix of its own.
            entry += '\n';
            entry += description;
        }
        WriteEntry(*producer, level, entry);
    }
};

Logger::Logger() : impl_(std::make_unique<Impl>())
{
    impl_->producer = LogProducerFactory::Instance().CreateProducer();
    impl_->namespaceLoader = [this]() { LoadEnabledNamespaces(); };
}

// Defined here because unique_ptr can destroy Impl only where that type is complete.
Logger::~Logger() = default;

bool Logger::IsEnabled(LogLevel level)
{
    return impl_->producer->IsEnabled(level);
}

void Logger::Log(LogLevel level, const std::string& message)
{
    impl_->Write(level, nullptr, nullptr, message);
}

void Logger::Log(LogLevel level, const std::exception& error, const std::string& message)
{
    impl_->Write(level, nullptr, &error, message);
}

void Logger::Log(LogLevel level, const std::string& namespaceText, const std::string& message)
{
    impl_->Write(level, &namespaceText, nullptr, message);
}

void Logger::Log(LogLevel level, const std::string& namespaceText, const std::wstring& message)
{
    // Impl::Write takes narrow text only, so this overload has to send the version line itself.
    impl_->WriteVersionLine(level);
    std::wstring entry;
    entry.reserve(PrefixReserve + namespaceText.size() + message.size());
    AppendLinePrefix(entry, level);
    entry += Core::Utf8ToWide(namespaceText);
    AppendRedactedPasswords(entry, message);
    WriteEntry(*impl_->producer, level, entry);
}

void Logger::Log(LogLevel level, const std::string& namespaceText, const std::exception& error,
                 const std::string& message)
{
    impl_->Write(level, &namespaceText, &error, message);
}

void Logger::LoadEnabledNamespaces()
{
    std::string text;
    // Without the configured value the set stays as it is.
    if (!Framework::ConfigurationManager::Instance().TryGetValue(EnabledNamespacesKey, text))
        return;
    const std::set<std::string> names = SplitNamespaceList(text);
    // Names are added to those already present, so loading again never removes one.
    impl_->enabledNamespaces.insert(names.begin(), names.end());
}

std::string FormatNamespace(const std::string& name)
{
    return "[" + name + "] ";
}

}} // namespace Torvex::Logging
