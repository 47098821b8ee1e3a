/*
 * Checks that the help text names the log folder and the configuration file that the program
 * really uses. Each test asks the code that works out the path, turns it into text and looks for
 * it in QuorvelHelp::Text(). The configuration test changes an environment variable between two
 * calls, so the help has to follow the environment at the time of the call.
 */
#include "Quorvel/QuorvelHelp.h"

#include "Support/ScopedEnvironment.h"
#include "Support/TestFolder.h"
#include "Core/CommandLinePath.h"
#include "Framework/ConfigurationManager.h"
#include "Logging/LogProducerFactoryCreator.h"

#include <gtest/gtest.h>

#include <string>

using namespace Torvex;
using Torvex::Quorvel::QuorvelHelp;
using Torvex::Test::ScopedEnvironment;
using Torvex::Test::TestFolder;

namespace {

std::string Text(const boost::filesystem::path& path)
{
    return Core::CommandLinePath::Text(path);
}

// The help names the places the program reads and writes as the reading code works them out,
// so that the two cannot drift apart.
TEST(QuorvelHelpTest, NamesTheLogFolderTheLoggingSetUpUses)
{
    const std::string help = QuorvelHelp::Text();
    const std::string folder = Text(Logging::LogProducerFactoryCreator::LogFolder());
    // An empty string is found in any text, so without this the next check could pass on nothing.
    ASSERT_FALSE(folder.empty());
    EXPECT_NE(std::string::npos, help.find(folder)) << folder << "\n" << help;
}

TEST(QuorvelHelpTest, NamesTheConfigurationFileThatIsRead)
{
    ScopedEnvironment environment;
    // A value inherited from the user's environment could make DefaultFile differ from
    // BuiltInFile, so the variable is cleared first.
    environment.Set(Framework::ConfigurationManager::EnvironmentVariable, boost::none);
    const std::string builtIn = Text(Framework::ConfigurationManager::BuiltInFile());
    ASSERT_EQ(builtIn, Text(Framework::ConfigurationManager::DefaultFile()));
    const std::string help = QuorvelHelp::Text();
    EXPECT_NE(std::string::npos, help.find(builtIn)) << builtIn << "\n" << help;

    const TestFolder folder;
    const std::string named = Text(folder.Path() / "named.conf");
    environment.Set(Framework::ConfigurationManager::EnvironmentVariable, named);
    const std::string moved = QuorvelHelp::Text();
    EXPECT_NE(std::string::npos, moved.find(named)) << named << "\n" << moved;
}

} // namespace
