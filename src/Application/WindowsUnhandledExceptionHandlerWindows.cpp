#include "Application/WindowsUnhandledExceptionHandler.h"

#include "Application/ExceptionRecordText.h"
#include "Logging/Logger.h"
#include "Core/StackTraceGeneratorWindows.h"
#include "Core/StringConversion.h"

#include <atomic>
#include <cstdint>
#include <sstream>
#include <string>

#include <windows.h>

namespace Torvex { namespace Application {

namespace {

// Guards against a chain of inner records that loops back on itself.
constexpr int MaximumRecords = 64;

// The generator that walks the faulting stack, found when the filter is installed; null without one.
std::atomic<Core::StackTraceGeneratorWindows*> contextWalker{nullptr};

ExceptionRecordFacts FactsOf(const EXCEPTION_RECORD& record)
{
    ExceptionRecordFacts facts;
    facts.address = reinterpret_cast<std::uintptr_t>(record.ExceptionAddress);
    facts.code = static_cast<std::uint32_t>(record.ExceptionCode);
    if (record.NumberParameters >= 1)
    {
        facts.access = record.ExceptionInformation[0];
    }
    if (record.NumberParameters >= 2)
    {
        facts.faultAddress = record.ExceptionInformation[1];
    }
    if (record.NumberParameters >= 3)
    {
        facts.status = record.ExceptionInformation[2];
    }
    return facts;
}

// Every record of the chain, then the stack of the faulting context.
std::wstring Describe(const EXCEPTION_POINTERS& pointers)
{
    std::wostringstream text;
    const EXCEPTION_RECORD* record = pointers.ExceptionRecord;
    for (int count = 0; record != nullptr && count < MaximumRecords; ++count)
    {
        WriteExceptionRecord(text, FactsOf(*record));
        record = record->ExceptionRecord;
        if (record != nullptr)
        {
            text << L"\nInner exception:\n";
        }
    }
    try
    {
        Core::StackTraceGeneratorWindows* const generator = contextWalker.load();
        if (generator != nullptr)
        {
            const std::wstring trace = Core::Utf8ToWide(generator->GenerateFromContext(pointers.ContextRecord)->ToString());
            text << L"\nStack Trace\n" << trace;
        }
    }
    catch (...)
    {
        // The records alone.
    }
    return text.str();
}

LONG WINAPI ReportUnhandledException(EXCEPTION_POINTERS* pointers)
{
    try
    {
        Logging::Logger& logger = Logging::Logger::Instance();
        if (pointers != nullptr && logger.IsEnabled(Logging::LogLevel::Fatal))
        {
            logger.Log(Logging::LogLevel::Fatal, Logging::FormatNamespace("WindowsUnhandledExceptionHandler"), Describe(*pointers));
        }
    }
    catch (...)
    {
    }
    // The system's own handling ends the process, with the exception code as its exit code.
    return EXCEPTION_CONTINUE_SEARCH;
}

} // namespace

struct WindowsUnhandledExceptionHandler::State
{
    LPTOP_LEVEL_EXCEPTION_FILTER previousFilter = nullptr;
};

WindowsUnhandledExceptionHandler::WindowsUnhandledExceptionHandler() : state_(std::make_unique<State>())
{
    Logging::Logger::Instance();
    auto* generator = dynamic_cast<Core::StackTraceGeneratorWindows*>(&Core::StackTraceGenerator::Instance());
    if (generator != nullptr)
    {
        // The modules loaded since the generator was made; the filter reads no module list.
        generator->GetModuleAddressRanges();
    }
    contextWalker.store(generator);
    state_->previousFilter = SetUnhandledExceptionFilter(&ReportUnhandledException);
}

WindowsUnhandledExceptionHandler::~WindowsUnhandledExceptionHandler()
{
    SetUnhandledExceptionFilter(state_->previousFilter);
    contextWalker.store(nullptr);
}

}} // namespace Torvex::Application
