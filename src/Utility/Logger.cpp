/*
 * Builds each log entry as one string and hands it to the producer: line prefix, optional
 * namespace text, message after password redaction, then an optional exception description on a
 * new line. The narrow Log overloads share Impl::Write, while the wide one assembles its entry
 * itself in the same order. A Fatal entry is preceded by a separate version line. Log does not
 * test the level itself; IsEnabled puts that question to the producer.
 */
#include "Utility/Logger.h"

#include "Utility/ConfigurationManager.h"
#include "Utility/ILogProducer.h"
#include "Utility/LogLinePrefix.h"
#include "Utility/LogProducerFactory.h"
#include "Utility/RedactPasswords.h"
#include "Utility/StringConversion.h"

#include <boost/function.hpp>
#include <boost/shared_ptr.hpp>

#include <cstddef>
#include <set>

namespace Torvex { namespace Utility {

namespace {

// The build's version text for the line before every Fatal entry; this program leaves it empty.
const char* const VersionText = "";

const char* const EnabledNamespacesKey = "Torvex.Library.Diagnostics.EnabledNamespaces";

bool IsBlank(char c)
{
    // Comparing characters directly keeps the locale out and is well defined for UTF-8 bytes that
    // are negative as char, which isspace does not accept.
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// Room for the prefix, so that the entry is built with one allocation.
constexpr std::size_t PrefixReserve = 64;

} // namespace

struct Logger::Impl
{
    boost::shared_ptr<ILogProducer> producer;
    std::set<std::string> enabledNamespaces;
    boost::function<void()> namespaceLoader;

    void WriteVersionLine(LogLevel level)
    {
        // Only Fatal makes two producer calls, this line first and the entry after it.
        if (level != LogLevel::Fatal)
            return;
        std::string line = MakeLinePrefix(LogLevel::Fatal);
        line += "Version: ";
        line += VersionText;
        producer->Log(LogLevel::Fatal, line);
    }

    void Write(LogLevel level, const std::string* namespaceText, const std::exception* error,
               const std::string& message)
    {
        WriteVersionLine(level);
        const char* description = error != nullptr ? error->what() : nullptr;
        std::string entry;
        // The size is only an estimate: a 6-byte namespace text and a 20-byte message without an
        // error reserve 64 + 6 + 20 = 90 bytes. A description longer than its allowance just makes
        // the string grow.
        entry.reserve(PrefixReserve + (namespaceText != nullptr ? namespaceText->size() : 0) + message.size() +
                      (description != nullptr ? 64 : 0));
        AppendLinePrefix(entry, level);
        if (namespaceText != nullptr)
            entry += *namespaceText;
        AppendRedactedPasswords(entry, message);
        if (description != nullptr)
        {
            entry += '\n';
            entry += description;
        }
        producer->Log(level, entry);
    }
};

Logger::Logger() : impl_(std::make_unique<Impl>())
{
    impl_->producer = LogProducerFactory::Instance().CreateProducer();
    impl_->namespaceLoader = [this]() { LoadEnabledNamespaces(); };
}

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
    impl_->WriteVersionLine(level);
    std::wstring entry;
    // Valid UTF-8 never has fewer bytes than the wide characters it converts to, so the byte count
    // of namespaceText is enough room.
    entry.reserve(PrefixReserve + namespaceText.size() + message.size());
    AppendLinePrefix(entry, level);
    entry += Utf8ToWide(namespaceText);
    AppendRedactedPasswords(entry, message);
    impl_->producer->Log(level, entry);
}

void Logger::Log(LogLevel level, const std::string& namespaceText, const std::exception& error,
                 const std::string& message)
{
    impl_->Write(level, &namespaceText, &error, message);
}

// Splits the setting at '|', trims each piece and skips empty ones: "net | db||" adds "net" and
// "db". Names are added to those already in the set, and duplicates collapse.
void Logger::LoadEnabledNamespaces()
{
    std::string text;
    if (!ConfigurationManager::Instance().TryGetValue(EnabledNamespacesKey, text))
        text.clear();
    std::size_t start = 0;
    while (start <= text.size())
    {
        std::size_t end = text.find('|', start);
        if (end == std::string::npos)
            end = text.size();
        std::size_t first = start;
        std::size_t last = end;
        while (first < last && IsBlank(text[first]))
            ++first;
        while (last > first && IsBlank(text[last - 1]))
            --last;
        if (last > first)
            impl_->enabledNamespaces.insert(text.substr(first, last - first));
        // For the last piece end is text.size(), so start moves one past it and the loop ends.
        start = end + 1;
    }
}

std::string FormatNamespace(const std::string& name)
{
    // Log puts nothing between namespace text and message, so the trailing space separates them:
    // "Net" becomes "[Net] ".
    return "[" + name + "] ";
}

}} // namespace Torvex::Utility
