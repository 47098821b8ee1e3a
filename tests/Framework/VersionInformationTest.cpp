#include "Framework/VersionInformation.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

using Torvex::Application::VersionInformation;

TEST(VersionInformationTest, NumbersComeFromTheProjectVersionFile)
{
    // The first line of the VERSION file, as CMake read it.
    const std::string version = FRAMEWORK_VERSION_LINE;

    // The file holds three or four numbers; a missing revision is 0.
    std::string expected = version;
    if (std::count(version.begin(), version.end(), '.') == 2)
    {
        expected += ".0";
    }
    const VersionInformation& information = VersionInformation::Instance();
    EXPECT_EQ(expected, information.ToString());
    EXPECT_EQ(expected, std::to_string(information.GetMajor()) + "." + std::to_string(information.GetMinor()) + "."
                            + std::to_string(information.GetBuild()) + "." + std::to_string(information.GetRevision()));
}
