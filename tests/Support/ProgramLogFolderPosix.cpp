/*
 * Moves the per-user folders below the test's root, then names the log folder without creating it:
 * stem "app" gives root/data/Torvex/Log/app.
 */
#include "Support/ProgramLogFolder.h"

#include "Support/SetEnvironment.h"

namespace Torvex { namespace Test {

std::string ProgramFileName(const std::string& stem)
{
    return stem;
}

boost::filesystem::path PrepareProgramLogFolder(const boost::filesystem::path& root, const std::string& stem)
{
    SetEnvironment("XDG_DATA_HOME", (root / "data").string());
    SetEnvironment("HOME", (root / "home").string());
    return root / "data" / "Torvex" / "Log" / ProgramFileName(stem);
}

}} // namespace Torvex::Test
