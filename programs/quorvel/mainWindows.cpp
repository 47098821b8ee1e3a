#include "Application/ApplicationRunner.h"
#include "Quorvel/QuorvelApplication.h"

// The wide-character entry point: the arguments arrive as the system holds them, whatever the
// ANSI code page.
int wmain(int argc, wchar_t** argv)
{
    Torvex::Application::ApplicationRunner<Torvex::Quorvel::QuorvelApplication> runner(argc, argv);
    return runner.Run();
}
