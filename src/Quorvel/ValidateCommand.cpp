#include "Quorvel/CommandContext.h"
#include "Quorvel/FailureReason.h"
#include "Core/CommandLinePath.h"

namespace Torvex { namespace Quorvel {

// /validate: the file named on the command line, with its password there or on standard input.
int RunValidate(CommandContext& context)
{
    const QuorvelCommandLine& line = context.Line();
    Core::WipedWString password = line.password;
    if (line.passwordFromStandardInput && !context.ReadStandardInputPassword(password, "password", "no password line"))
    {
        return 1;
    }
    if (!context.EnableFipsMode())
    {
        return 1;
    }
    FailureReason reason;
    std::vector<Pkcs12::Judgement> listing;
    // Opened by the path the argument names (wide on Windows), shown as the program's text.
    const boost::filesystem::path path = Core::CommandLinePath::FromArgument(line.file);
    const std::string file = Core::CommandLinePath::Text(path);
    std::optional<Tls::TlsReadiness> tls;
    const Verdict verdict = context.ValidateFile(file, path, password.Get(), reason, listing, line.tls ? &tls : nullptr);
    context.Answer(file, verdict, reason, listing, tls);
    return static_cast<int>(verdict);
}

}} // namespace Torvex::Quorvel
