/*
 * Checks what the logger writes by logging through the process-wide instance, reading the files
 * back and cutting single entries out of the text. SetUpTestSuite runs the program's set-up, keeps
 * a copy of the settings it left, and then points the logger at a folder below a temporary root.
 * The tests that log share that one growing log, so each searches for marker texts of its own. Two
 * further tests cover splitting the namespace list and loading it from the configuration.
 */
#include "Logging/Logger.h"

#include "Support/FileContents.h"
#include "Support/ProgramLogFolder.h"
#include "Support/TestFolder.h"
#include "Framework/ConfigurationManager.h"
#include "Framework/VersionInformation.h"
#include "Logging/LogProducerFactory.h"
#include "Logging/LoggingService.h"
#include "Logging/LoggingSettings.h"
#include "Logging/SplitNamespaceList.h"
#include "Core/StringConversion.h"

#include <boost/filesystem.hpp>

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <stdexcept>
#include <string>

namespace {

using namespace Torvex::Core;
using namespace Torvex::Framework;
using namespace Torvex::Logging;
using namespace Torvex::Test;

// The process's logger writes below a temporary folder: the program's own set-up runs first (with
// the per-user folders moved there where the platform allows it), then the logger is given a
// folder of the test's own.
class LoggerTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        // GoogleTest calls this again for each repetition of the suite in one process. The static
        // flag keeps the first folder and configuration, and the static root lives until the
        // process exits.
        static TestFolder root;
        static bool initialised = false;
        if (initialised)
            return;
        initialised = true;
        rootFolder = &root;
        programLogFolder = PrepareProgramLogFolder(root.Path(), "test_logging");
        LogProducerFactory::Instance();
        // Has to be taken between the program's set-up and the Configure call below, which puts
        // the test's own settings in place.
        programSettings = LoggingSettings::Current();
        LoggingService::Instance().Configure(2, static_cast<int>(LogLevel::Debug),
                                             Utf8ToWide((root.Path() / "logger").string()), L"logger", boost::none,
                                             1000, 30, false);
        Logger::Instance().IsEnabled(LogLevel::Info);
    }

    // Every file of the logger's folder, oldest first.
    static std::string ReadLog()
    {
        std::string all;
        for (const auto& entry : boost::filesystem::directory_iterator(rootFolder->Path() / "logger"))
            all += ReadFile(entry.path());
        return all;
    }

    // The entry whose text contains marker: what follows its prefix, up to the next prefix or the end.
    static std::string EntryWith(const std::string& log, const std::string& marker, std::string* prefix = nullptr)
    {
        // The first match wins, so a marker must be unique in the shared log. It must also stand
        // on the first line of its entry, because the prefix is looked for on the marker's own
        // line.
        const std::size_t at = log.find(marker);
        if (at == std::string::npos)
            return "<missing " + marker + ">";
        std::size_t lineStart = log.rfind('\n', at);
        lineStart = lineStart == std::string::npos ? 0 : lineStart + 1;
        // Stops at the first "] ", the end of the prefix, so a namespace such as "[Space pwd=ns] "
        // stays part of the returned body.
        const std::size_t bodyStart = log.find("] ", lineStart) + 2;
        // A line break followed by '[' starts the next entry; the lines of an exception
        // description, which lack that bracket, stay in this one. The + 1 keeps the closing line
        // break in the result.
        std::size_t end = log.find("\n[", at);
        end = end == std::string::npos ? log.size() : end + 1;
        if (prefix != nullptr)
            *prefix = log.substr(lineStart, bodyStart - lineStart);
        return log.substr(bodyStart, end - bodyStart);
    }

    static TestFolder* rootFolder;
    static boost::filesystem::path programLogFolder;
    static LoggingSettings programSettings;
};

TestFolder* LoggerTest::rootFolder = nullptr;
boost::filesystem::path LoggerTest::programLogFolder;
LoggingSettings LoggerTest::programSettings;

TEST_F(LoggerTest, ProgramSetUpStoresItsLoggingSettings)
{
    const std::wstring expectedFolder = Utf8ToWide(programLogFolder.string());
    EXPECT_EQ(2, programSettings.activation);
    EXPECT_EQ(4, programSettings.maxLevel);
    EXPECT_EQ(expectedFolder, programSettings.logFolder);
    EXPECT_TRUE(boost::filesystem::is_directory(WideToUtf8(expectedFolder)));
    EXPECT_EQ(Utf8ToWide(ProgramFileName("test_logging")), programSettings.applicationName);
    // Stops the test when no limit is set, as the next check dereferences the optional.
    ASSERT_TRUE(programSettings.maxFileSize);
    EXPECT_EQ(5242880u, *programSettings.maxFileSize);
    EXPECT_EQ(2, programSettings.maxFiles);
    EXPECT_EQ(30, programSettings.maxAgeDays);
    EXPECT_FALSE(programSettings.compress);
}

TEST_F(LoggerTest, EveryOverloadBuildsItsEntryAndMasksOnlyTheMessage)
{
    Logger& logger = Logger::Instance();
    const std::string space = FormatNamespace("Space pwd=ns");
    const std::runtime_error error("what pwd=exc\nsecond line");
    struct OverloadCase
    {
        std::function<void()> log;
        const char* marker;
        std::string expected;
    };
    // The password-like texts in the namespace and the exception are there to come through
    // unchanged. In the wide case the mask covers just the 'h', since the value ends at the first
    // character outside ASCII: the result is XXX, the two UTF-8 bytes of U+00FC, then "nter".
    const OverloadCase cases[] = {
        {[&] { logger.Log(LogLevel::Info, "password=hunter2 overload-1"); }, "overload-1",
         "password=XXX overload-1\n"},
        {[&] { logger.Log(LogLevel::Info, error, "password=hunter2 overload-2"); }, "overload-2",
         "password=XXX overload-2\nwhat pwd=exc\nsecond line\n"},
        {[&] { logger.Log(LogLevel::Info, space, "password=hunter2 overload-3"); }, "overload-3",
         "[Space pwd=ns] password=XXX overload-3\n"},
        {[&] { logger.Log(LogLevel::Info, space, std::wstring(L"PASSWORD: h\u00fcnter overload-4 \u00fc")); },
         "overload-4", "[Space pwd=ns] PASSWORD: XXX\xc3\xbcnter overload-4 \xc3\xbc\n"},
        {[&] { logger.Log(LogLevel::Info, space, error, "password=hunter2 overload-5"); }, "overload-5",
         "[Space pwd=ns] password=XXX overload-5\nwhat pwd=exc\nsecond line\n"},
    };
    for (const OverloadCase& testCase : cases)
    {
        ASSERT_TRUE(logger.IsEnabled(LogLevel::Info));
        testCase.log();
    }
    const std::string log = ReadLog();
    for (const OverloadCase& testCase : cases)
    {
        std::string prefix;
        EXPECT_EQ(testCase.expected, EntryWith(log, testCase.marker, &prefix));
        EXPECT_EQ("[I ", prefix.substr(0, 3)) << prefix;
    }
}

TEST_F(LoggerTest, EmptyMessageWithAnExceptionPutsTheDescriptionOnTheNextLine)
{
    Logger& logger = Logger::Instance();
    logger.Log(LogLevel::Error, std::runtime_error("empty-1"), "");
    logger.Log(LogLevel::Error, FormatNamespace("Empty"), std::runtime_error("empty-2"), "");
    const std::string log = ReadLog();
    // The leading line break in the search text proves that the description starts a line. The two
    // characters before it must then be the end of the prefix, so nothing was written for the
    // empty message.
    const std::size_t first = log.find("\nempty-1\n");
    ASSERT_NE(std::string::npos, first);
    EXPECT_EQ("] ", log.substr(first - 2, 2));
    EXPECT_NE(std::string::npos, log.find("] [Empty] \nempty-2\n"));
}

TEST_F(LoggerTest, FatalEntriesArePrecededByTheVersionLine)
{
    Logger& logger = Logger::Instance();
    const std::runtime_error error("boom");
    logger.Log(LogLevel::Fatal, "fatal-1");
    logger.Log(LogLevel::Fatal, error, "fatal-2");
    logger.Log(LogLevel::Fatal, FormatNamespace("N"), "fatal-3");
    logger.Log(LogLevel::Fatal, FormatNamespace("N"), std::wstring(L"fatal-4"));
    logger.Log(LogLevel::Fatal, FormatNamespace("N"), error, "fatal-5");
    logger.Log(LogLevel::Error, "plain-error");
    logger.Log(LogLevel::Info, "plain-info");
    logger.Log(LogLevel::Debug, "plain-debug");
    const std::string log = ReadLog();
    for (const char* marker : {"fatal-1", "fatal-2", "N] fatal-3", "N] fatal-4", "N] fatal-5"})
    {
        const std::size_t at = log.find(marker);
        ASSERT_NE(std::string::npos, at) << marker;
        // The line break found here ends the version line and directly precedes the fatal entry.
        const std::size_t lineStart = log.rfind("\n[F ", at);
        ASSERT_NE(std::string::npos, lineStart);
        const std::size_t versionEnd = lineStart;
        // Searching from versionEnd - 1 passes over the line break already found. If the version
        // line opens the log, rfind returns npos and adding 1 wraps to 0, the start of the text.
        const std::size_t versionStart = log.rfind("\n[", versionEnd - 1) + 1;
        const std::string versionLine = log.substr(versionStart, versionEnd - versionStart);
        EXPECT_EQ("[F ", versionLine.substr(0, 3)) << marker;
        // The line names the build that wrote the record.
        const std::string version = "] Version: " + Torvex::Application::VersionInformation::Instance().ToString();
        // Guards the subtraction below, which would wrap if the line were shorter than the version
        // text.
        ASSERT_GT(versionLine.size(), version.size()) << versionLine;
        EXPECT_EQ(version, versionLine.substr(versionLine.size() - version.size())) << versionLine;
    }
    for (const char* marker : {"plain-error", "plain-info", "plain-debug"})
    {
        const std::size_t at = log.find(marker);
        ASSERT_NE(std::string::npos, at) << marker;
        const std::size_t lineStart = log.rfind('\n', at);
        // For plain-error the line before is the last one of the fatal-5 entry, its "boom"
        // description, so a version line found here would have been written for plain-error
        // itself.
        const std::size_t previousStart = log.rfind('\n', lineStart - 1);
        EXPECT_EQ(std::string::npos, log.substr(previousStart, lineStart - previousStart).find("Version: "))
            << marker;
    }
}

TEST_F(LoggerTest, NamespaceListIsSplitTrimmedAndDeduplicated)
{
    struct SplitCase
    {
        std::string text;
        std::set<std::string> expected;
    };
    // Pieces that are blank after trimming vanish and equal ones collapse: "A|A| A " yields just
    // "A". Blanks inside a name stay, as in "One Two".
    const SplitCase cases[] = {
        {" A |   | B||", {"A", "B"}},
        {"", {}},
        {"|||", {}},
        {"A|A| A ", {"A"}},
        {"\tOne Two\r\n|\v\fThree", {"One Two", "Three"}},
    };
    for (const SplitCase& testCase : cases)
        EXPECT_EQ(testCase.expected, SplitNamespaceList(testCase.text)) << testCase.text;
}

TEST_F(LoggerTest, LoadingNamespacesReadsTheConfiguration)
{
    ConfigurationManager::Instance().SetValue("Torvex.Library.Diagnostics.EnabledNamespaces", L" A | | B||");
    EXPECT_NO_THROW(Logger::Instance().LoadEnabledNamespaces());
    // The second load covers a configuration without the setting, and clearing keeps this test's
    // value away from later tests.
    ConfigurationManager::Instance().Clear();
    EXPECT_NO_THROW(Logger::Instance().LoadEnabledNamespaces());
    EXPECT_EQ("[ApplicationRunnerBase] ", FormatNamespace("ApplicationRunnerBase"));
}

} // namespace
