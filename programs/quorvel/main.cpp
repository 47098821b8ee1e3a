/*
 * Hands the narrow command line to the application runner and returns its exit code.
 */
#include "Application/ApplicationRunner.h"
#include "Quorvel/QuorvelApplication.h"

int main(int argc, char** argv)
{
    Torvex::Application::ApplicationRunner<Torvex::Quorvel::QuorvelApplication> runner(argc, argv);
    return runner.Run();
}
