#pragma once

#include "Application/IApplication.h"
#include "Quorvel/QuorvelCommandLine.h"

#include <string>
#include <vector>

namespace Torvex { namespace Quorvel {

// The tool: reads the command line and runs the command it names (see QuorvelCommand): /validate
// and /validate-existing answer 0 compliant, 1 not compliant, 2 not validated for a file; /convert
// writes a copy that the target standard accepts and answers for the copy.
class QuorvelApplication : public Application::IApplication
{
public:
    QuorvelApplication();
    ~QuorvelApplication() override;

    std::string GetName() const override;
    Application::ParseArgumentsResult ParseArguments(const std::vector<std::wstring>& arguments) override;
    int Run() override;

private:
    QuorvelCommandLine line_;
};

}} // namespace Torvex::Quorvel
