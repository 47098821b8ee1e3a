// Reports the creation and destruction of three singletons on standard output; the destructions
// happen after main has returned.
#include "Core/Singleton.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

using Torvex::Core::Singleton;

namespace {

bool secondAlive = false;

// Written through at once, so that the order on the pipe is the order of the calls.
void Say(const char* text)
{
    const std::size_t length = std::strlen(text);
    if (std::fwrite(text, 1, length, stdout) != length || std::fflush(stdout) != 0)
    {
        std::_Exit(3);
    }
}

class Second : public Singleton<Second>
{
public:
    Second()
    {
        secondAlive = true;
        Say("created Second\n");
    }
    ~Second() override
    {
        secondAlive = false;
        Say("destroyed Second\n");
    }
};

class First : public Singleton<First>
{
public:
    First()
    {
        Second::Instance();
        Say("created First\n");
    }
    ~First() override { Say(secondAlive ? "destroyed First, Second alive\n" : "destroyed First, Second gone\n"); }
};

class Third : public Singleton<Third>
{
public:
    Third() { Say("created Third\n"); }
    ~Third() override { Say("destroyed Third\n"); }
};

} // namespace

int main()
{
    First::Instance();
    Third::Instance();
    Say("main returned\n");
    return 0;
}
