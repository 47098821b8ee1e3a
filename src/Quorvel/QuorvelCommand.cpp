#include "Quorvel/QuorvelCommand.h"

#include "Core/StringConversion.h"

#include <iterator>

namespace Torvex { namespace Quorvel {

// Each command's entry point, in a source of its own.
int RunValidate(CommandContext& context);
int RunValidateExisting(CommandContext& context);
int RunConvert(CommandContext& context);

namespace {

using Arguments = QuorvelCommand::Arguments;

// A new command is a source with its entry point and a row here.
const QuorvelCommand Commands[] = {
    {L"validate", Arguments::FileAndPassword, true, &RunValidate},
    {L"validate-existing", Arguments::None, true, &RunValidateExisting},
    {L"convert", Arguments::FileAndOutput, false, &RunConvert},
};

} // namespace

std::string QuorvelCommand::Shown() const
{
    return "/" + Core::WideToUtf8(name);
}

const QuorvelCommand* QuorvelCommand::begin()
{
    return std::begin(Commands);
}

const QuorvelCommand* QuorvelCommand::end()
{
    return std::end(Commands);
}

const QuorvelCommand* QuorvelCommand::Find(const std::wstring& name)
{
    for (const QuorvelCommand& command : Commands)
    {
        if (name == command.name)
        {
            return &command;
        }
    }
    return nullptr;
}

}} // namespace Torvex::Quorvel
