#include "Quorvel/QuorvelApplication.h"

#include "Quorvel/CommandContext.h"
#include "Quorvel/FailureReason.h"
#include "Quorvel/QuorvelCommand.h"
#include "Quorvel/QuorvelHelp.h"
#include "Core/ConsoleOutput.h"

namespace Torvex { namespace Quorvel {

QuorvelApplication::QuorvelApplication() = default;

QuorvelApplication::~QuorvelApplication() = default;

std::string QuorvelApplication::GetName() const
{
    return "Quorvel";
}

Application::ParseArgumentsResult QuorvelApplication::ParseArguments(const std::vector<std::wstring>& arguments)
{
    Application::ParseArgumentsResult result;
    std::string error;
    result.stop = !QuorvelCommandLine::Parse(arguments, line_, error);
    result.exitCode = 1;
    if (result.stop)
    {
        CommandContext::UsageError(error);
    }
    return result;
}

int QuorvelApplication::Run()
{
    if (line_.help)
    {
        Core::ConsoleOutput::Write(QuorvelHelp::Text());
        return 0;
    }
    if (line_.command == nullptr)
    {
        CommandContext::WriteReason(
            FailureReason(std::string(), "no command given: /validate or /validate-existing (see --help)"));
        Core::ConsoleOutput::WriteError("Unknown option specified\n");
        CommandContext::PrintUsage();
        return 1;
    }
    CommandContext context(line_);
    return line_.command->run(context);
}

}} // namespace Torvex::Quorvel
