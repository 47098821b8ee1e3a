// A program built on the application runner for the Windows tests to run as a child process:
// the first argument names what its application does, including each way a process can die.

#include "Application/ApplicationRunner.h"
#include "Utility/AssertionFailed.h"
#include "Utility/ErrorInfo.h"
#include "Utility/RuntimeException.h"
#include "Utility/StringConversion.h"

#include <cstdint>
#include <cstdlib>
#include <iostream>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>

using namespace Torvex;

// The deliberate faults below must reach the processor, and each function must keep its frame.
#define CHILD_FAULT __attribute__((noinline, noipa))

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
char* volatile nullBuffer = nullptr;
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

CHILD_FAULT int PassInvalidParameter()
{
    // A null buffer: the C run-time reports an invalid parameter instead of writing.
    return _itoa_s(42, nullBuffer, 0, 10);
}

// What a debug C run-time passes with its report; the release one passes nulls.
CHILD_FAULT void ReportInvalidParameter()
{
    const _invalid_parameter_handler handler = _get_invalid_parameter_handler();
    if (handler != nullptr)
    {
        handler(L"buffer != NULL", L"_itoa_s", L"xtoa.c", 42, 0);
    }
    std::cout << "no invalid-parameter handler" << std::endl;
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
    std::string GetName() const override { return "ChildApplication"; }

    Application::ParseArgumentsResult ParseArguments(const std::vector<std::wstring>& arguments) override
    {
        mode_ = arguments.empty() ? std::string() : Utility::WideToUtf8(arguments.front());
        return {false, 0};
    }

    std::int32_t Run() override
    {
        const std::map<std::string, int (*)()> modes = {
            {"exit", [] { return 3; }},
            {"null-read", [] { return ReadThroughNullPointer(); }},
            {"divide-by-zero", [] { return DivideByZero(); }},
            {"invalid-parameter", [] { return PassInvalidParameter(); }},
            {"invalid-parameter-report", [] { ReportInvalidParameter(); return 0; }},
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

int wmain(int argc, wchar_t** argv)
{
    return Application::ApplicationRunner<ChildApplication>(argc, argv).Run();
}
