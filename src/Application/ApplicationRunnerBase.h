#pragma once

#include "Application/IApplication.h"

#include <boost/noncopyable.hpp>
#include <boost/shared_ptr.hpp>

#include <string>
#include <vector>

namespace Torvex { namespace Application {

// The fixed life of a program around its application: installs the crash and error handlers
// (which starts logging), takes the framework's own options out of the arguments, answers a
// version option given alone, logs the banner, runs the startup actions, lets the application parse its
// arguments and run, runs the shutdown actions and returns the exit code. An exception that
// escapes any of this is logged as fatal and ends the process with abort().
class ApplicationRunnerBase : private boost::noncopyable
{
public:
    // Narrow arguments are in the locale's encoding.
    ApplicationRunnerBase(int argc, char** argv);
    ApplicationRunnerBase(int argc, wchar_t** argv);
    virtual ~ApplicationRunnerBase();

    // The whole life of the application; the result is the process exit code.
    int Run();

protected:
    virtual boost::shared_ptr<IApplication> CreateApplication() = 0;

private:
    static void InstallHandlers();
    // Takes the runner's own options out of the arguments after the program path.
    void SortArguments(std::vector<std::wstring>&& arguments);
    int RunApplication();

    // The arguments left for the application, in order: the runner takes "new_folder_structure"
    // (also "-new_folder_structure") and "version" (also "-version") after "-" or "/", in any
    // letter case, only when nothing but such options is given; otherwise all arguments are left.
    std::vector<std::wstring> arguments_;
    bool showVersion_;
};

}} // namespace Torvex::Application
