#pragma once

#include "Application/ApplicationRunnerBase.h"

#include <boost/make_shared.hpp>

namespace Torvex { namespace Application {

// The runner of the application class T, a default-constructible IApplication:
//   int main(int argc, char** argv) { return ApplicationRunner<MyApplication>(argc, argv).Run(); }
// or, with the wide-character entry point of Windows, from wmain(int argc, wchar_t** argv).
template <class T>
class ApplicationRunner : public ApplicationRunnerBase
{
public:
    ApplicationRunner(int argc, char** argv) : ApplicationRunnerBase(argc, argv) {}
    ApplicationRunner(int argc, wchar_t** argv) : ApplicationRunnerBase(argc, argv) {}

protected:
    boost::shared_ptr<IApplication> CreateApplication() override { return boost::make_shared<T>(); }
};

}} // namespace Torvex::Application
