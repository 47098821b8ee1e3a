// Prints the ApplicationInfo facts of its own process, one a line, for ApplicationInfoTest.
#include "Framework/ApplicationInfo.h"
#include "Core/StringConversion.h"

#include <iostream>

// ApplicationInfoTest picks these lines by position and expects exactly seven, so the order here
// and the indexes there must change together.
int main()
{
    using Torvex::Framework::ApplicationInfo;
    using Torvex::Core::WideToUtf8;
    const ApplicationInfo& info = ApplicationInfo::Instance();
    std::cout << WideToUtf8(info.GetExecutablePath()) << '\n'
              << WideToUtf8(info.GetExecutableDirectory()) << '\n'
              << WideToUtf8(info.GetExecutableName()) << '\n'
              << WideToUtf8(info.GetWorkingDirectory()) << '\n'
              << WideToUtf8(info.GetCommandLine()) << '\n'
              << info.GetProcessId() << '\n'
              << info.GetNewFolderStructure() << '\n';
    // The test drops all output of a probe that ends with another status.
    return 0;
}
