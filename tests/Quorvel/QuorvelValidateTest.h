#pragma once

#include "Quorvel/EndToEndCases.h"
#include "Quorvel/EndToEndFixtures.h"
#include "Quorvel/QuorvelProcess.h"
#include "Support/TestFolder.h"

#include <gtest/gtest.h>

#include <string>

// quorvel /validate on one case of a table (EndToEndCases::ValidateCases, and each platform's own),
// one CTest entry a case so that the cases run side by side, under Wine too.
class QuorvelValidateTest : public ::testing::TestWithParam<EndToEndCases::ValidateCase>
{
protected:
    static std::string Fixture(const std::string& name) { return Torvex::Test::EndToEndFixtures::Shared().Path(name); }

    const Torvex::Test::TestFolder home;
    const Torvex::Test::QuorvelProcess quorvel{home.Path()};
};
