// A program built on the application runner for the tests to run as a child process: the first
// argument names what its application does, including each way a process can die.

#include "Application/ApplicationRunner.h"
#include "Utility/AssertionFailed.h"
#include "Utility/Framework/ApplicationInfo.h"
#include "Utility/Framework/StartupActionRegistry.h"
#include "Utility/RuntimeException.h"
#include "Utility/StringConversion.h"

#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>

#include <sys/mman.h>
#include <unistd.h>

using namespace Torvex;

// The deliberate faults below must reach the processor, also in sanitizer builds.
#define CHILD_FAULT __attribute__((noinline, no_sanitize("address", "undefined")))

// Outside the anonymous namespace, so that the compiler cannot know every class derived from
// Shape and turn the virtual call into a direct one.
class Shape
{
public:
    Shape();
    virtual ~Shape() = default;
    virtual int Corners() const = 0;
};

CHILD_FAULT int CountCornersOf(const Shape* shape)
{
    return shape->Corners();
}

// During the base constructor the object is still a Shape, whose Corners is pure.
Shape::Shape()
{
    std::cout << "corners " << CountCornersOf(this) << std::endl;
}

class Square : public Shape
{
public:
    int Corners() const override { return 4; }
};

CHILD_FAULT void CallPureMethod()
{
    Square square;
    std::cout << square.Corners() << std::endl;
}

namespace {

void PrintAddress(const char* label, const void* address)
{
    std::cout << label << ' ' << std::hex << std::uppercase << reinterpret_cast<std::uintptr_t>(address) << std::endl;
}

void* MapPage(int protection)
{
    void* page = mmap(nullptr, static_cast<std::size_t>(sysconf(_SC_PAGESIZE)), protection,
                      MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (page == MAP_FAILED)
    {
        throw std::runtime_error("mmap failed");
    }
    return page;
}

int* volatile nullPointer = nullptr;
volatile int zero = 0;
volatile int numerator = 7;
volatile std::size_t hugeSize = std::size_t{1} << 40;

CHILD_FAULT int ReadThroughNullPointer()
{
    return *nullPointer;
}

CHILD_FAULT void WriteToReadOnlyPage()
{
    auto* page = static_cast<volatile char*>(MapPage(PROT_READ));
    PrintAddress("page", const_cast<char*>(page));
    page[16] = 1;
}

CHILD_FAULT void JumpToDataPage()
{
    void* page = MapPage(PROT_READ | PROT_WRITE);
    PrintAddress("page", page);
    void (*function)() = nullptr;
    std::memcpy(&function, &page, sizeof(function));
    function();
    // Not a tail call: the return address stays in this function.
    std::cout << "returned" << std::endl;
}

// Never reached: it only keeps the compiler from calling the recursion infinite.
volatile int lastDepth = -1;

CHILD_FAULT int RecurseWithoutEnd(int depth)
{
    if (depth == lastDepth)
    {
        return 0;
    }
    volatile char frame[512];
    frame[0] = static_cast<char>(depth);
    return RecurseWithoutEnd(depth + 1) + frame[0];
}

CHILD_FAULT int DivideByZero()
{
    return numerator / zero;
}

// A fault signal that no fault raised: the process must still end by it.
CHILD_FAULT void RaiseSegmentationFault()
{
    raise(SIGSEGV);
    std::cout << "returned" << std::endl;
}

[[noreturn]] CHILD_FAULT void ThrowLogicError()
{
    throw std::logic_error("not handled anywhere");
}

void (*volatile thrower)() = &ThrowLogicError;

CHILD_FAULT void TerminateFromNoexcept() noexcept
{
    thrower();
}

char* volatile allocated = nullptr;

CHILD_FAULT void AllocateTooMuch()
{
    // Kept in a global so that the allocation cannot be left out.
    std::unique_ptr<char[]> block(new char[hugeSize]);
    allocated = block.get();
    allocated[0] = 1;
}

CHILD_FAULT void FailAssertion()
{
    Utility::AssertionFailed(TORVEX_THROW_LOCATION, "answer == 41", "the answer is 42");
}

CHILD_FAULT void ThrowFromRun()
{
    throw Utility::RuntimeException(TORVEX_THROW_LOCATION) << Utility::TagErrorMessage("run failed");
}

class ChildApplication : public Application::IApplication
{
public:
    ChildApplication() { std::cout << "created" << std::endl; }

    std::string GetName() const override { return "ChildApplication"; }

    Application::ParseArgumentsResult ParseArguments(const std::vector<std::wstring>& arguments) override
    {
        for (const std::wstring& argument : arguments)
        {
            std::cout << "argument " << Utility::WideToUtf8(argument) << std::endl;
        }
        mode_ = arguments.empty() ? std::string() : Utility::WideToUtf8(arguments.front());
        if (mode_ == "refuse")
        {
            return {true, 1};
        }
        return {false, 0};
    }

    std::int32_t Run() override
    {
        std::cout << "run new_folder_structure " << Utility::ApplicationInfo::Instance().GetNewFolderStructure()
                  << std::endl;
        const std::map<std::string, int (*)()> modes = {
            {"exit", [] { return 3; }},
            {"null-read", [] { return ReadThroughNullPointer(); }},
            {"read-only-write", [] { WriteToReadOnlyPage(); return 0; }},
            {"execute-data", [] { JumpToDataPage(); return 0; }},
            {"stack-overflow", [] { return RecurseWithoutEnd(0); }},
            {"divide-by-zero", [] { return DivideByZero(); }},
            {"raise-segv", [] { RaiseSegmentationFault(); return 0; }},
            {"terminate", [] { TerminateFromNoexcept(); return 0; }},
            {"allocation", [] { AllocateTooMuch(); return 0; }},
            {"pure-virtual", [] { CallPureMethod(); return 0; }},
            {"assertion", [] { FailAssertion(); return 0; }},
            {"throw", [] { ThrowFromRun(); return 0; }},
            {"throw-other", []() -> int { throw 42; }},
        };
        const auto found = modes.find(mode_);
        if (found == modes.end())
        {
            std::cerr << "unknown mode " << mode_ << std::endl;
            return 100;
        }
        return found->second();
    }

private:
    std::string mode_;
};

} // namespace

int main(int argc, char** argv)
{
    Utility::StartupActionRegistry& actions = Utility::StartupActionRegistry::Instance();
    actions.AddStartupAction([](const std::string& name) { std::cout << "startup " << name << std::endl; });
    actions.AddShutdownAction([](const std::string& name) { std::cout << "shutdown " << name << std::endl; });
    return Application::ApplicationRunner<ChildApplication>(argc, argv).Run();
}
