/*
 * Runs quorvel.exe on containers whose paths lie outside the ANSI code page and checks that it
 * opens them and repeats their names intact. For each script the fixture writes one container that
 * passes and one that FIPS mode refuses, then the tests pass the paths as UTF-8 arguments and
 * compare text, -explain and JSON answers. Run returns the streams as captured, so the tests put
 * them through Lines before comparing whole lines. A last test without the fixture compares the
 * two ways to ask for help.
 */
#include "Support/FileContents.h"
#include "Support/RunChild.h"
#include "Support/TestFolder.h"
#include "Crypto/Pkcs12Fixtures.h"
#include "Core/StringConversion.h"

#include <boost/filesystem.hpp>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

namespace fs = boost::filesystem;
using namespace Torvex::Test;
using namespace Pkcs12Fixtures;

namespace {

const std::string Password = "Fixture-Passw0rd";
const std::string Compliant = "Certificate validated successfully and is compliant\n";
const std::string NotCompliant = "Certificate is not FIPS 140-2 compliant\n";
const std::string NotValidated = "Could not validate certificate, possibly invalid format or wrong passphrase\n";

// Removes each '\r', so the expected texts can be written with "\n" alone.
std::string Lines(std::string text)
{
    text.erase(std::remove(text.begin(), text.end(), '\r'), text.end());
    return text;
}

std::string Program()
{
    // getenv returns null when the variable is not set, and a std::string must not be built from
    // null; the current folder is used then.
    const char* binary = std::getenv("QUORVEL_BINARY_DIR");
    return std::string(binary != nullptr ? binary : ".") + "/quorvel.exe";
}

struct Script
{
    const char* name;    // the case's part of the test name
    const wchar_t* text; // used as a folder name and, with ".pfx", as the file's name
};

// Prints the plain ASCII name, so that test listings and failures do not depend on how a console
// shows the wide text.
void PrintTo(const Script& script, std::ostream* stream)
{
    *stream << script.name;
}

// Outside the ANSI code page (1252) and, for the emoji, outside the Basic Multilingual Plane: a
// surrogate pair in UTF-16, four bytes in UTF-8.
const Script Scripts[] = {
    {"Cyrillic", L"\x0421\x0435\x0440\x0442\x0438\x0444\x0438\x043A\x0430\x0442"},
    {"Cjk", L"\x8BC1\x4E66\x8A3C\x660E\x66F8"},
    {"Emoji", L"\xD83D\xDD10\xD83D\xDCDC"},
};

// quorvel.exe on containers whose file AND folder names are in the script: the file is opened by
// its wide name, and every line that names it carries it in UTF-8 (standard output and error are
// pipes here, so the narrow form is the one written).
class QuorvelUnicodeWindowsTest : public ::testing::TestWithParam<Script>
{
protected:
    void SetUp() override
    {
        // The folder bears the script's text as well, so a name lost anywhere along the path keeps
        // the file from being found.
        const fs::path folder = root.Path() / GetParam().text;
        fs::create_directories(folder);
        ContainerLayout aes;
        aes.key = Pbes2(NID_aes_256_cbc);
        aes.certificates = Pbes2(NID_aes_256_cbc);
        aes.macDigest = NID_sha256;
        aes.password = Password.c_str();
        ContainerLayout rc2;
        // The key encryption and the SHA-1 MAC are ones FIPS mode allows here; the RC2 certificate
        // bag alone brings the refusal.
        rc2.key = Pbe(NID_pbe_WithSHA1And3_Key_TripleDES_CBC);
        rc2.certificates = Pbe(NID_pbe_WithSHA1And40BitRC2_CBC);
        rc2.macDigest = NID_sha1;
        rc2.password = Password.c_str();
        compliantFile = (folder / (std::wstring(GetParam().text) + L".pfx")).make_preferred();
        refusedFile = (folder / (std::wstring(GetParam().text) + L"-rc2.pfx")).make_preferred();
        WriteFile(compliantFile, BuildContainer(aes));
        WriteFile(refusedFile, BuildContainer(rc2));
    }

    // Goes through the wide form on purpose: path::string() would convert with the narrow code
    // page, which cannot hold these names.
    static std::string Utf8(const fs::path& path) { return Torvex::Core::WideToUtf8(path.wstring()); }

    ChildResult Run(const std::vector<std::string>& arguments, const std::string& input = "") const
    {
        return RunChild(Program(), arguments,
                        ChildOptions{{{"TORVEX_CONFIG", Utf8(root.Path() / "torvex.conf")}}, input});
    }

    // Declared before the two paths, which SetUp builds below it.
    const TestFolder root;
    fs::path compliantFile;
    fs::path refusedFile;
};

TEST_P(QuorvelUnicodeWindowsTest, ValidateAnswersAsForAnAsciiName)
{
    const std::string compliant = Utf8(compliantFile);
    const ChildResult result = Run({"/validate", compliant, Password});
    EXPECT_EQ(0, result.exitCode) << result.output << result.errors;
    EXPECT_EQ("Validating certificate " + compliant + "...\nTrying to decode certificate...\n" + Compliant,
              Lines(result.output));
    EXPECT_EQ("", Lines(result.errors));

    const std::string refused = Utf8(refusedFile);
    const ChildResult refusal = Run({"/validate", refused, Password});
    EXPECT_EQ(1, refusal.exitCode) << refusal.output << refusal.errors;
    EXPECT_EQ("Validating certificate " + refused + "...\nTrying to decode certificate...\n" + NotCompliant,
              Lines(refusal.output));
    EXPECT_EQ("quorvel: " + refused + ": FIPS mode refuses RC2-40-CBC (certificate bag encryption); see -explain\n",
              Lines(refusal.errors));

    // A wrong password answers 2, "could not validate", as opposed to the 1 for a file that opened
    // and was refused.
    const ChildResult wrong = Run({"/validate", compliant, "Not-The-Passw0rd"});
    EXPECT_EQ(2, wrong.exitCode) << wrong.output << wrong.errors;
    EXPECT_EQ("quorvel: " + compliant + ": wrong password, or the file is damaged (integrity check failed)\n",
              Lines(wrong.errors));
}

TEST_P(QuorvelUnicodeWindowsTest, PasswordFromStandardInputAndExplain)
{
    // The password line ends in "\r\n" here and in "\n" in the run below. Both must open the
    // container, so the line end must not count as part of the password.
    const ChildResult fromInput = Run({"/validate", "-password-stdin", Utf8(compliantFile)}, Password + "\r\n");
    EXPECT_EQ(0, fromInput.exitCode) << fromInput.output << fromInput.errors;
    EXPECT_NE(std::string::npos, Lines(fromInput.output).find(Compliant)) << fromInput.output;

    const ChildResult explained = Run({"/validate", "-explain", "-password-stdin", Utf8(refusedFile)}, Password + "\n");
    EXPECT_EQ(1, explained.exitCode) << explained.output << explained.errors;
    const std::string output = Lines(explained.output);
    // The explanation has to follow the verdict directly. It lists the allowed SHA1 MAC too, so
    // the reader can tell which part was refused.
    EXPECT_NE(std::string::npos, output.find(NotCompliant + "MAC: SHA1: allowed in FIPS mode\n")) << output;
    EXPECT_NE(std::string::npos, output.find("pbeWithSHA1And40BitRC2-CBC: refused in FIPS mode\n")) << output;
}

TEST_P(QuorvelUnicodeWindowsTest, JsonCarriesTheNameInUtf8)
{
    std::string escaped;
    for (const char c : Utf8(refusedFile))
    {
        escaped += c == '\\' ? std::string("\\\\") : std::string(1, c);
    }
    const ChildResult result = Run({"/validate", "-json", Utf8(refusedFile), Password});
    EXPECT_EQ(1, result.exitCode) << result.output << result.errors;
    const std::string output = Lines(result.output);
    EXPECT_NE(std::string::npos, output.find("\"file\":\"" + escaped + "\"")) << output;
    EXPECT_NE(std::string::npos, output.find("\"reasonConcerns\":\"" + escaped + "\"")) << output;
    EXPECT_EQ(std::string::npos, output.find("fileBytes")) << output;
}

INSTANTIATE_TEST_SUITE_P(Scripts, QuorvelUnicodeWindowsTest, ::testing::ValuesIn(Scripts),
                         [](const ::testing::TestParamInfo<Script>& script) { return std::string(script.param.name); });

// "/?" is the Windows way to ask for help: the same text as --help, in Windows terms only.
TEST(QuorvelWindowsHelpTest, SlashQuestionMarkShowsTheWindowsHelp)
{
    const ChildResult help = RunChild(Program(), {"--help"});
    const ChildResult question = RunChild(Program(), {"/?"});
    EXPECT_EQ(0, question.exitCode) << question.output << question.errors;
    EXPECT_EQ("", question.errors);
    // Compared as captured, line ends included; only the search for words below uses the cleaned
    // text.
    EXPECT_EQ(help.output, question.output);
    const std::string text = Lines(question.output);
    for (const char* linuxTerm : {"/etc/", "shred", "printf", "$XDG", "~/", "sudo", "current drive", "not read"})
    {
        EXPECT_EQ(std::string::npos, text.find(linuxTerm)) << linuxTerm << "\n" << text;
    }
    for (const char* windowsTerm : {"%ProgramData%\\Torvex\\torvex.conf", "%LOCALAPPDATA%\\Torvex\\Log\\quorvel.exe\\",
                                    "PowerShell", "cmd", "/?", "quorvel-store.exe"})
    {
        EXPECT_NE(std::string::npos, text.find(windowsTerm)) << windowsTerm << "\n" << text;
    }
}

} // namespace
