#include "Quorvel/ConvertCases.h"

#include "Quorvel/ConvertFixtures.h"

namespace fs = boost::filesystem;

namespace ConvertCases {

const std::vector<FailureCase>& PlatformFailureCases()
{
    static const std::vector<FailureCase> cases = {
        {"MissingFolder",
         [](const fs::path& work) {
             return std::vector<std::string>{InOut(work).front(), Shown(work / "none" / "out.pfx")};
         },
         ConvertFixtures::Password, "OUT", "cannot write the converted file: The system cannot find the path specified.",
         {"in.pfx"}},
    };
    return cases;
}

} // namespace ConvertCases
