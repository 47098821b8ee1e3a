#include "Quorvel/ConvertCases.h"

#include "Quorvel/ConvertFixtures.h"

#include <boost/system/error_code.hpp>

#include <windows.h>

namespace fs = boost::filesystem;

namespace ConvertCases {

namespace {

// The system's own words for a Windows error, which differ between Windows and Wine and between
// languages.
std::string SystemMessage(DWORD error)
{
    return boost::system::error_code(static_cast<int>(error), boost::system::system_category()).message();
}

} // namespace

const std::vector<FailureCase>& PlatformFailureCases()
{
    static const std::vector<FailureCase> cases = {
        {"MissingFolder",
         [](const fs::path& work) {
             return std::vector<std::string>{InOut(work).front(), Shown(work / "none" / "out.pfx")};
         },
         ConvertFixtures::Password, "OUT", "cannot write the converted file: " + SystemMessage(ERROR_PATH_NOT_FOUND),
         {"in.pfx"}},
    };
    return cases;
}

} // namespace ConvertCases
