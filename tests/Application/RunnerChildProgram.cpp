// A program built on the application runner for the tests to run as a child process: the first
// argument names what its application does, including each way a process can die. The ways that
// only one platform has are in its RunnerChildProgram<Platform>.cpp, with the entry point.

#include "Application/RunnerChildProgram.h"

#include "Application/ApplicationRunner.h"
#include "Core/AssertionFailed.h"
#include "Framework/ApplicationInfo.h"
#include "Framework/StartupActionRegistry.h"
#include "Core/RuntimeException.h"
#include "Core/StringConversion.h"

#include <cstdint>
#include <iostream>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

using namespace Torvex;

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

int* volatile nullPointer = nullptr;
volatile int zero = 0;
volatile int numerator = 7;
// More than any process can have: the allocation fails at once, whatever the machine.
volatile std::size_t hugeSize = std::size_t{1} << 62;

CHILD_FAULT int ReadThroughNullPointer()
{
    return *nullPointer;
}

CHILD_FAULT int DivideByZero()
{
    return numerator / zero;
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
    Core::AssertionFailed(TORVEX_THROW_LOCATION, "answer == 41", "the answer is 42");
}

CHILD_FAULT void ThrowFromRun()
{
    throw Core::RuntimeException(TORVEX_THROW_LOCATION) << Core::TagErrorMessage("run failed");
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
            std::cout << "argument " << Core::WideToUtf8(argument) << std::endl;
        }
        mode_ = arguments.empty() ? std::string() : Core::WideToUtf8(arguments.front());
        if (mode_ == "refuse")
        {
            return {true, 1};
        }
        return {false, 0};
    }

    std::int32_t Run() override
    {
        std::cout << "run new_folder_structure " << Framework::ApplicationInfo::Instance().GetNewFolderStructure()
                  << std::endl;
        RunnerChild::Modes modes = {
            {"exit", [] { return 3; }},
            {"null-read", [] { return ReadThroughNullPointer(); }},
            {"divide-by-zero", [] { return DivideByZero(); }},
            {"terminate", [] { TerminateFromNoexcept(); return 0; }},
            {"allocation", [] { AllocateTooMuch(); return 0; }},
            {"pure-virtual", [] { CallPureMethod(); return 0; }},
            {"assertion", [] { FailAssertion(); return 0; }},
            {"throw", [] { ThrowFromRun(); return 0; }},
            {"throw-other", []() -> int { throw 42; }},
        };
        RunnerChild::AddPlatformModes(modes);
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

void AddActions()
{
    Framework::StartupActionRegistry& actions = Framework::StartupActionRegistry::Instance();
    actions.AddStartupAction([](const std::string& name) { std::cout << "startup " << name << std::endl; });
    actions.AddShutdownAction([](const std::string& name) { std::cout << "shutdown " << name << std::endl; });
}

} // namespace

namespace RunnerChild {

int Run(int argc, char** argv)
{
    AddActions();
    return Application::ApplicationRunner<ChildApplication>(argc, argv).Run();
}

int Run(int argc, wchar_t** argv)
{
    AddActions();
    return Application::ApplicationRunner<ChildApplication>(argc, argv).Run();
}

} // namespace RunnerChild
