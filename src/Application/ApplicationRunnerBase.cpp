#include "Application/ApplicationRunnerBase.h"

#include "Application/LoggedAssertHandler.h"
#include "Application/NewHandler.h"
#include "Application/SystemErrorReporting.h"
#include "Application/TerminateHandler.h"
#include "Application/WindowsCrtErrorHandler.h"
#include "Application/WindowsUnhandledExceptionHandler.h"
#include "Core/AssertionFailed.h"
#include "Core/ConsoleOutput.h"
#include "Framework/ApplicationInfo.h"
#include "Framework/ConfigurationManager.h"
#include "Framework/StandardDescriptors.h"
#include "Framework/StartupActionRegistry.h"
#include "Framework/VersionInformation.h"
#include "Logging/Logger.h"
#include "Core/OutsideText.h"
#include "Core/PreservedBytes.h"
#include "Core/StringConversion.h"
#include "Core/WipedString.h"

#include <openssl/opensslv.h>

#include <clocale>
#include <cstdlib>
#include <utility>

namespace Torvex { namespace Application {

using Logging::LogLevel;
using Logging::Logger;

namespace {

const std::string& NamespaceText()
{
    static const std::string text = Logging::FormatNamespace("ApplicationRunnerBase");
    return text;
}

wchar_t AsciiLower(wchar_t character)
{
    return character >= L'A' && character <= L'Z' ? static_cast<wchar_t>(character - L'A' + L'a') : character;
}

// Option names are ASCII; letters outside it never match one, whatever their case mappings.
bool EqualsIgnoringCase(const std::wstring& text, const wchar_t* option)
{
    std::size_t i = 0;
    for (; i < text.size() && option[i] != L'\0'; ++i)
    {
        if (AsciiLower(text[i]) != AsciiLower(option[i]))
        {
            return false;
        }
    }
    return i == text.size() && option[i] == L'\0';
}

void RunActions(const Framework::StartupActionRegistry::ActionList& actions, const IApplication& application)
{
    for (const auto& action : actions)
    {
        action(application.GetName());
    }
}

// The end of a fatal exception: the report must not keep the process from ending.
template <class LogCall>
[[noreturn]] void EndFatally(LogCall&& logCall)
{
    try
    {
        Logger& logger = Logger::Instance();
        if (logger.IsEnabled(LogLevel::Fatal))
        {
            logCall(logger);
        }
    }
    catch (...)
    {
    }
    std::abort();
}

// A configuration file that others could have written is left out; the operator learns why, on
// standard error and in the log. A file that cannot be read is the application's to report, where
// it needs the settings.
void ReportIgnoredConfiguration(Logger& logger)
{
    std::string ignored;
    try
    {
        ignored = Framework::ConfigurationManager::Instance().IgnoredFileReason();
    }
    catch (const std::exception&)
    {
        return;
    }
    if (ignored.empty())
    {
        return;
    }
    Core::ConsoleOutput::WriteError(Core::WideToUtf8(Framework::ApplicationInfo::Instance().GetExecutableName()) +
                                       ": warning: " + Core::OutsideText::ForConsole(ignored) + "\n");
    if (logger.IsEnabled(LogLevel::Error))
    {
        logger.Log(LogLevel::Error, NamespaceText(), Core::OutsideText::ForLog(ignored));
    }
}

} // namespace

ApplicationRunnerBase::ApplicationRunnerBase(int argc, char** argv)
    : showVersion_(false)
{
    // Before anything opens a file: a closed standard descriptor would be given to it.
    Framework::StandardDescriptors::EnsureOpen();
    Framework::StandardDescriptors::IgnoreWriteSignals();
    // The narrow arguments are in the locale's encoding.
    std::setlocale(LC_CTYPE, "");
    InstallHandlers();
    std::vector<std::wstring> arguments;
    for (int index = 1; index < argc; ++index)
    {
        // Bytes that are not UTF-8 (a password in another encoding) are kept as they are.
        std::string argument = argv[index] == nullptr ? std::string() : std::string(argv[index]);
        arguments.push_back(Core::PreservedBytes::ToWide(argument));
        Core::WipeText(argument);
    }
    SortArguments(std::move(arguments));
}

ApplicationRunnerBase::ApplicationRunnerBase(int argc, wchar_t** argv)
    : showVersion_(false)
{
    Framework::StandardDescriptors::EnsureOpen();
    Framework::StandardDescriptors::IgnoreWriteSignals();
    std::setlocale(LC_CTYPE, "");
    InstallHandlers();
    std::vector<std::wstring> arguments;
    for (int index = 1; index < argc; ++index)
    {
        arguments.emplace_back(argv[index] == nullptr ? L"" : argv[index]);
    }
    SortArguments(std::move(arguments));
}

ApplicationRunnerBase::~ApplicationRunnerBase()
{
    // An argument may be a password.
    for (std::wstring& argument : arguments_)
    {
        Core::WipeText(argument);
    }
}

void ApplicationRunnerBase::InstallHandlers()
{
    // The terminate handler comes first: creating it brings the logger, and with it logging,
    // to life.
    Core::ThreadLocalSingleton<Application::TerminateHandler, Core::CreationPolicyNew<Application::TerminateHandler>>::Instance();
    Application::NewHandler::Instance();
    Core::SetAssertionHandler(&Application::LoggedAssertHandler);
    Application::WindowsCrtErrorHandler::Instance();
    Application::WindowsUnhandledExceptionHandler::Instance();
    Application::QuietSystemErrorReports();
}

void ApplicationRunnerBase::SortArguments(std::vector<std::wstring>&& arguments)
{
    std::size_t versionOptions = 0;
    std::size_t folderOptions = 0;
    for (const std::wstring& argument : arguments)
    {
        if (!argument.empty() && (argument[0] == L'-' || argument[0] == L'/'))
        {
            // Only the runner's own option names are options here; anything else after "/" may
            // be an absolute path and goes to the application unchanged.
            const std::wstring option = argument.substr(1);
            // "--version" as well, the form Linux users type.
            if (EqualsIgnoringCase(option, L"version") || EqualsIgnoringCase(option, L"-version"))
            {
                ++versionOptions;
            }
            else if (EqualsIgnoringCase(option, L"new_folder_structure") ||
                     EqualsIgnoringCase(option, L"-new_folder_structure"))
            {
                ++folderOptions;
            }
        }
    }

    // The runner's options are taken only from a command line that holds nothing else. Next to
    // other arguments they go to the application, which may take them for a password (such as
    // "/New_Folder_Structure") or refuse them: a password must never vanish from the command line
    // unseen, and an exit code of 0 must never stand for a request that was not carried out.
    if (versionOptions + folderOptions != arguments.size())
    {
        arguments_ = std::move(arguments);
        return;
    }
    if (folderOptions != 0)
    {
        Framework::ApplicationInfo::Instance().SetNewFolderStructure(true);
    }
    showVersion_ = versionOptions != 0;
}

int ApplicationRunnerBase::Run()
{
    try
    {
        return RunApplication();
    }
    catch (const std::exception& error)
    {
        EndFatally([&error](Logger& logger) {
            logger.Log(LogLevel::Fatal, NamespaceText(), error, "Fatal exception encountered");
        });
    }
    catch (...)
    {
        EndFatally([](Logger& logger) { logger.Log(LogLevel::Fatal, NamespaceText(), "Fatal exception encountered"); });
    }
}

int ApplicationRunnerBase::RunApplication()
{
    if (showVersion_)
    {
        Core::ConsoleOutput::Write(VersionInformation::Instance().ToString() + "\nOpenSSL version is: " +
                                      OPENSSL_VERSION_TEXT + "\n");
        return 0;
    }

    Logger& logger = Logger::Instance();
    if (logger.IsEnabled(LogLevel::Info))
    {
        const VersionInformation& version = VersionInformation::Instance();
        logger.Log(LogLevel::Info, NamespaceText(),
                   L"\n\nApplication: " + Framework::ApplicationInfo::Instance().GetExecutableName() + L" Version: " +
                       std::to_wstring(version.GetMajor()) + L'.' + std::to_wstring(version.GetMinor()) + L'.' +
                       std::to_wstring(version.GetBuild()) + L'.' + std::to_wstring(version.GetRevision()));
    }
    if (logger.IsEnabled(LogLevel::Info))
    {
        logger.Log(LogLevel::Info, NamespaceText(), std::string("OpenSSL version is: ") + OPENSSL_VERSION_TEXT);
    }

    ReportIgnoredConfiguration(logger);

    boost::shared_ptr<IApplication> application = CreateApplication();
    Framework::StartupActionRegistry& actions = Framework::StartupActionRegistry::Instance();
    RunActions(actions.GetStartupActions(), *application);

    int exitCode = 0;
    const ParseArgumentsResult parsed = application->ParseArguments(arguments_);
    if (parsed.stop)
    {
        exitCode = parsed.exitCode;
        if (logger.IsEnabled(LogLevel::Fatal))
        {
            logger.Log(LogLevel::Fatal, NamespaceText(), "Failed to start, exit code " + std::to_string(exitCode));
        }
    }
    else
    {
        exitCode = application->Run();
    }

    RunActions(actions.GetShutdownActions(), *application);
    application.reset();
    return exitCode;
}

}} // namespace Torvex::Application
