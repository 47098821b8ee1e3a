#include "Quorvel/EndToEndCases.h"
#include "Quorvel/EndToEndFixtures.h"
#include "Quorvel/QuorvelProcess.h"
#include "Quorvel/QuorvelValidateTest.h"
#include "Support/FileContents.h"
#include "Support/RunChild.h"
#include "Support/TestFolder.h"

#include <boost/filesystem.hpp>
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <algorithm>
#include <atomic>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <unistd.h>

namespace fs = boost::filesystem;
using namespace Torvex::Test;
using namespace EndToEndCases;

namespace {

const std::string Usage = "Usage: Quorvel /validate-existing /validate [path] [pass]\n";

// Empty when the file cannot be opened: entries of /proc go with their process at any time.
std::string ReadAll(const fs::path& file)
{
    std::ifstream stream(file.string(), std::ios::binary);
    std::ostringstream text;
    text << stream.rdbuf();
    return text.str();
}

using JsonFields = std::multimap<std::string, std::string>;

// The fields of each JSON document, parsed by python3's json module in one run (its start-up is
// most of the cost): strings as they are (the script escapes a backslash and a line feed; this
// undoes it), null as "null", numbers and booleans in JSON. An entry of "algorithms" becomes one
// "algorithm" line in the text form of -explain. Fails when a document is anything but one object.
std::vector<JsonFields> ParseJson(const std::vector<std::string>& documents)
{
    const std::string script = R"(
import json, sys
texts = {"allowed": "allowed in FIPS mode", "refused": "refused in FIPS mode",
         "unsupported": "not supported in FIPS mode"}
for document in sys.stdin.read().split("\0")[:-1]:
    answer = json.loads(document)
    assert isinstance(answer, dict), "not an object"
    for key, value in answer.items():
        if key == "algorithms":
            for entry in value:
                assert entry["allowedInFipsMode"] == (entry["verdict"] == "allowed")
                print("algorithm=%s: %s: %s" % (entry["use"], entry["algorithm"], texts[entry["verdict"]]))
        elif isinstance(value, str):
            print("%s=%s" % (key, value.replace("\\", "\\\\").replace("\n", "\\n")))
        else:
            print("%s=%s" % (key, json.dumps(value)))
    print()
)";
    std::string input;
    for (const std::string& document : documents)
    {
        input += document + '\0';
    }
    const ChildResult parsed = RunChild("python3", {"-c", script}, ChildOptions{{}, input});
    EXPECT_EQ(0, parsed.exitCode) << input << parsed.errors;
    std::vector<JsonFields> answers(1);
    std::istringstream lines(parsed.output);
    for (std::string line; std::getline(lines, line);)
    {
        // Every field line holds "="; an empty line ends a document.
        if (line.empty())
        {
            answers.emplace_back();
            continue;
        }
        const std::string::size_type equals = line.find('=');
        std::string value;
        for (std::string::size_type at = equals + 1; at < line.size(); ++at)
        {
            const bool escaped = line[at] == '\\' && at + 1 < line.size();
            value += escaped ? (line[at + 1] == 'n' ? '\n' : line[at + 1]) : line[at];
            at += escaped ? 1 : 0;
        }
        answers.back().emplace(line.substr(0, equals), value);
    }
    answers.pop_back();
    EXPECT_EQ(documents.size(), answers.size()) << parsed.output;
    answers.resize(documents.size());
    return answers;
}

std::string Field(const JsonFields& fields, const std::string& key)
{
    const auto found = fields.find(key);
    return found != fields.end() ? found->second : "(missing)";
}

// Checks that -json runs say what the text runs said: same exit code, result text, reason, file
// and (with -explain) the same algorithm lines in the same order. The runs are collected first
// and parsed together by Check.
class VerdictComparison
{
public:
    void Add(const ChildResult& text, const ChildResult& json, const std::string& file)
    {
        runs_.push_back({text, json, file});
    }

    void Check() const
    {
        std::vector<std::string> documents;
        for (const Run& run : runs_)
        {
            documents.push_back(run.json.output);
        }
        const std::vector<JsonFields> answers = ParseJson(documents);
        for (std::size_t i = 0; i < runs_.size(); ++i)
        {
            SCOPED_TRACE(runs_[i].json.output);
            Compare(runs_[i], answers[i]);
        }
    }

private:
    struct Run
    {
        ChildResult text;
        ChildResult json;
        std::string file;
    };

    static void Compare(const Run& run, const JsonFields& fields)
    {
        const ChildResult& text = run.text;
        EXPECT_EQ(text.exitCode, run.json.exitCode);
        EXPECT_EQ(text.errors, run.json.errors);
        EXPECT_EQ(std::to_string(text.exitCode), Field(fields, "result"));
        const std::string resultLine = text.exitCode == 0   ? "Certificate validated successfully and is compliant"
                                       : text.exitCode == 1 ? "Certificate is not FIPS 140-2 compliant"
                                                            : "Could not validate certificate, possibly invalid "
                                                              "format or wrong passphrase";
        EXPECT_EQ(resultLine, Field(fields, "resultText"));
        // The text run's algorithm lines follow its result line.
        const std::string::size_type listed = text.output.find(resultLine + "\n");
        EXPECT_NE(std::string::npos, listed) << text.output;
        std::string algorithms;
        const auto range = fields.equal_range("algorithm");
        for (auto entry = range.first; entry != range.second; ++entry)
        {
            algorithms += entry->second + "\n";
        }
        if (listed != std::string::npos)
        {
            EXPECT_EQ(text.output.substr(listed + resultLine.size() + 1), algorithms);
        }
        EXPECT_EQ(run.file.empty() ? "null" : run.file, Field(fields, "file"));
        // "quorvel: <concerns>: <reason>\n" on standard error, also in the object.
        const std::string reason = Field(fields, "reason");
        const std::string concerns = Field(fields, "reasonConcerns");
        EXPECT_EQ(reason == "null" ? "" : "quorvel: " + (concerns == "null" ? "" : concerns + ": ") + reason + "\n",
                  text.errors);
    }

    std::vector<Run> runs_;
};

class QuorvelEndToEndTest : public ::testing::Test
{
protected:
    // The build folder, which CTest names in the environment (the folder a test program is in).
    static std::string BinaryDir()
    {
        const char* binary = std::getenv("QUORVEL_BINARY_DIR");
        return binary != nullptr ? binary : ".";
    }

    static std::string Program() { return QuorvelProcess::Program(); }

    std::map<std::string, std::string> Environment() const
    {
        return {{"HOME", home.string()},
                {"XDG_DATA_HOME", (home / "data").string()},
                {"TORVEX_CONFIG", config.string()},
                {"TORVEX_REGISTRY_DIR", (home / "registry").string()},
                {"TORVEX_MACHINE_KEY", (home / "machine.key").string()}};
    }

    ChildResult Run(const std::vector<std::string>& arguments, const std::string& input = "") const
    {
        return RunChild(Program(), arguments, ChildOptions{Environment(), input});
    }

    // Everything the run logged, all log files together.
    std::string Log() const
    {
        std::string text;
        const fs::path folder = home / "data" / "Torvex" / "Log" / "quorvel";
        if (!fs::is_directory(folder))
        {
            return text;
        }
        for (const fs::directory_entry& entry : fs::directory_iterator(folder))
        {
            text += ReadAll(entry.path());
        }
        return text;
    }

    static std::string Fixture(const std::string& name) { return EndToEndFixtures::Shared().Path(name); }

    const TestFolder homeFolder;
    const fs::path home = homeFolder.Path();
    // Absent unless a test writes it.
    fs::path config = home / "torvex.conf";
};

// Cases only Linux checks: Latin-1 bytes on the command line, and reasons in the system's words.
const ValidateCase LinuxValidateCases[] = {
    {"Latin1Password", "latin1.pfx", Latin1Password, 0, true, nullptr, "", nullptr},
    {"Latin1PasswordTripleDes", "latin1-3des.pfx", Latin1Password, 0, true, nullptr, "", nullptr},
    {"Latin1PasswordWithOtherCase", "latin1.pfx", "caf\xE9-cr\xE8mE", 2, true, "Failed to decode certificate",
     WrongPasswordReason, "the file is damaged (integrity check failed)"},
    {"Directory", "directory.pfx", Password, 2, false, "Failed to read the certificate file",
     "cannot read: Is a directory", "Is a directory (system:21)"},
    {"Missing", "missing.pfx", Password, 2, false, "Failed to read the certificate file",
     "cannot read: No such file or directory", "No such file or directory (system:2)"},
};

INSTANTIATE_TEST_SUITE_P(LinuxContainers, QuorvelValidateTest, ::testing::ValuesIn(LinuxValidateCases),
                         ValidateCaseName);

// What Linux checks beyond the answer (QuorvelValidateTest): the log, which on Windows goes to
// the user's log folder that every run shares, and -json, read here through python3.
class QuorvelValidateRecordsTest : public QuorvelEndToEndTest, public ::testing::WithParamInterface<ValidateCase>
{
};

TEST_P(QuorvelValidateRecordsTest, LogAndJsonAgreeWithTheAnswer)
{
    const ValidateCase& c = GetParam();
    const ChildResult result = Run({"/validate", Fixture(c.file), c.password});
    ASSERT_EQ(0, result.signal) << result.errors;
    EXPECT_EQ(c.exitCode, result.exitCode) << result.output << result.errors;
    const std::string log = Log();
    EXPECT_NE(std::string::npos, log.find("Trying to enable FIPS mode")) << log;
    EXPECT_NE(std::string::npos, log.find("Enabled FIPS mode successfully")) << log;
    if (c.logged != nullptr)
    {
        EXPECT_NE(std::string::npos, log.find(c.logged)) << log;
        EXPECT_NE(std::string::npos, log.find(c.detail)) << log;
    }
    // The password never reaches the log.
    if (c.password.size() > 4)
    {
        EXPECT_EQ(std::string::npos, log.find(c.password)) << log;
    }
    // -json gives the same verdict as one object, with -explain the same algorithms.
    VerdictComparison verdicts;
    verdicts.Add(result, Run({"/validate", "-json", Fixture(c.file), c.password}), Fixture(c.file));
    verdicts.Add(Run({"/validate", "-explain", Fixture(c.file), c.password}),
                 Run({"/validate", "-explain", "/json", Fixture(c.file), c.password}), Fixture(c.file));
    verdicts.Check();
}

INSTANTIATE_TEST_SUITE_P(Containers, QuorvelValidateRecordsTest, ::testing::ValuesIn(ValidateCases), ValidateCaseName);
INSTANTIATE_TEST_SUITE_P(LinuxContainers, QuorvelValidateRecordsTest, ::testing::ValuesIn(LinuxValidateCases),
                         ValidateCaseName);

// A file name with a line feed or other control characters still gives one reason line.
TEST_F(QuorvelEndToEndTest, ReasonStaysOneLine)
{
    const std::string name = (home / "two\nlines\t.pfx").string();
    const ChildResult result = Run({"/validate", name, Password});
    EXPECT_EQ(2, result.exitCode);
    EXPECT_EQ("quorvel: " + (home / "two\\x0Alines\\x09.pfx").string() + ": cannot read: No such file or directory\n",
              result.errors);
    // In JSON the name keeps its characters; bytes that are not UTF-8 become U+FFFD.
    const std::string notUtf8 = (home / "latin1-\xE9.pfx").string();
    const std::vector<JsonFields> answers = ParseJson(
        {Run({"/validate", "-json", name, Password}).output, Run({"/validate", "-json", notUtf8, Password}).output});
    EXPECT_EQ(name, Field(answers[0], "file"));
    EXPECT_EQ((home / "latin1-\xEF\xBF\xBD.pfx").string(), Field(answers[1], "file"));
}

TEST_F(QuorvelEndToEndTest, CommandLineGrammar)
{
    struct GrammarCase
    {
        std::vector<std::string> arguments;
        int exitCode;
        std::string errors;
    };
    const std::string file = Fixture("aes.pfx");
    const std::string noCommand = "quorvel: no command given: /validate or /validate-existing (see --help)\n"
                                  "Unknown option specified\n";
    const std::string tooMany = "quorvel: too many arguments (see --help)\n";
    const std::string twoCommands = "quorvel: one command at a time: /validate or /validate-existing\n";
    const std::string storedOnly = "quorvel: /validate-existing takes no file, password or -password-stdin\n";
    const std::string noStoredSettings = "quorvel: HKEY_LOCAL_MACHINE\\Software\\Torvex: no stored settings (nothing to check)\n";
    const GrammarCase cases[] = {
        {{}, 1, noCommand + Usage},
        {{"/VALIDATE", file, Password}, 1, tooMany + Usage},
        {{"/validate", file}, 1, "quorvel: /validate needs the file and its password (or -password-stdin)\n" + Usage},
        {{"/validate", file, Password, "third"}, 1, tooMany + Usage},
        {{file, Password}, 1, noCommand + Usage},
        // The unknown option is not repeated: it may be a password that starts with a dash.
        {{"-bogus"}, 1, "quorvel: unknown option (see --help)\n" + Usage},
        {{"/validate", file, "-Secret"}, 1, "quorvel: unknown option (see --help)\n" + Usage},
        // After "/" only option names are options: the rest are paths.
        {{"/bogus"}, 1, noCommand + Usage},
        {{"-validate", file, Password}, 0, ""},
        {{"--help"}, 0, ""},
        // The version is an answer only on its own: elsewhere it is a password or an unknown option.
        {{"/validate", Fixture("rc2.pfx"), "/version"}, 2,
         "quorvel: " + Fixture("rc2.pfx") + ": wrong password, or the file is damaged (integrity check failed)\n"},
        {{"/validate", Fixture("rc2.pfx"), "-VeRsIoN"}, 1, "quorvel: unknown option (see --help)\n" + Usage},
        {{"/validate", Fixture("rc2.pfx"), Password, "--version"}, 1, "quorvel: unknown option (see --help)\n" + Usage},
        // One command a run, and nothing the command does not take.
        {{"/validate", "/validate-existing", file, Password}, 1, twoCommands + Usage},
        {{"/validate-existing", "/validate", file, Password}, 1, twoCommands + Usage},
        {{"/validate-existing", "extra", "args"}, 1, storedOnly + Usage},
        {{"/validate-existing", "-password-stdin"}, 1, storedOnly + Usage},
        {{"--help", "/validate", file, Password}, 1, "quorvel: --help is given alone\n" + Usage},
        {{"/validate-existing", "/validate-existing"}, 0, noStoredSettings},
    };
    for (const GrammarCase& c : cases)
    {
        std::string joined;
        for (const std::string& argument : c.arguments)
        {
            joined += argument + " ";
        }
        SCOPED_TRACE(joined);
        const ChildResult result = Run(c.arguments);
        EXPECT_EQ(c.exitCode, result.exitCode) << result.output << result.errors;
        EXPECT_EQ(c.errors, result.errors);
    }
}

TEST_F(QuorvelEndToEndTest, HelpAndVersionGoToStandardOutput)
{
    for (const std::string option : {"--help", "-help", "/help"})
    {
        SCOPED_TRACE(option);
        const ChildResult help = Run({option});
        EXPECT_EQ(0, help.exitCode);
        EXPECT_EQ("", help.errors);
        for (const char* named :
             {"/validate ", "/validate-existing", "-password-stdin", "-explain", "-json", "--version", "--help",
              "Exit codes:", "  0  Certificate validated successfully", "  1  Certificate is not FIPS 140-2 compliant",
              "  2  Could not validate certificate", "Torvex/Log/quorvel/", "XDG_DATA_HOME", "TORVEX_REGISTRY_DIR",
              "TORVEX_MACHINE_KEY", "TORVEX_CONFIG", "-keypbe AES-256-CBC -certpbe AES-256-CBC"})
        {
            EXPECT_NE(std::string::npos, help.output.find(named)) << named << "\n" << help.output;
        }
    }

    for (const std::string option : {"--version", "/VERSION", "-version"})
    {
        const ChildResult version = Run({option});
        EXPECT_EQ(0, version.exitCode) << option;
        EXPECT_NE(std::string::npos, version.output.find("\nOpenSSL version is: OpenSSL 3.")) << version.output;
        EXPECT_EQ(2, std::count(version.output.begin(), version.output.end(), '\n')) << version.output;
    }
}

TEST_F(QuorvelEndToEndTest, PasswordFromStandardInput)
{
    const ChildResult compliant = Run({"/validate", "-password-stdin", Fixture("aes.pfx")}, Password + "\n");
    EXPECT_EQ(0, compliant.exitCode) << compliant.output << compliant.errors;
    EXPECT_NE(std::string::npos, compliant.output.find(Compliant));

    // An empty line is the empty password, which the command line cannot pass.
    const ChildResult empty = Run({"/validate", "/password-stdin", Fixture("empty-password.pfx")}, "\n");
    EXPECT_EQ(0, empty.exitCode) << empty.output << empty.errors;

    for (const char* file : {"latin1.pfx", "latin1-3des.pfx"})
    {
        const ChildResult latin1 = Run({"/validate", "-password-stdin", Fixture(file)}, Latin1Password + "\n");
        EXPECT_EQ(0, latin1.exitCode) << file << latin1.output << latin1.errors;
    }

    const ChildResult wrong = Run({"/validate", "-password-stdin", Fixture("aes.pfx")}, "wrong\r\n");
    EXPECT_EQ(2, wrong.exitCode);

    // Password on both channels, no input at all, or no file: a usage error with its reason.
    const struct
    {
        std::vector<std::string> arguments;
        std::string input;
        std::string reason;
    } usageErrors[] = {
        {{"/validate", "-password-stdin", Fixture("aes.pfx"), Password}, Password + "\n",
         "-password-stdin reads the password from standard input; give it there, not on the command line"},
        {{"/validate", "-password-stdin", Fixture("aes.pfx")}, "", "-password-stdin: standard input holds no password line"},
        {{"/validate", "-password-stdin"}, Password + "\n", "/validate needs the file to check"},
    };
    for (const auto& c : usageErrors)
    {
        const ChildResult result = Run(c.arguments, c.input);
        EXPECT_EQ(1, result.exitCode) << c.reason;
        EXPECT_EQ("quorvel: " + c.reason + "\n" + Usage, result.errors);
        EXPECT_EQ("", result.output);
    }
}

TEST_F(QuorvelEndToEndTest, PasswordArgumentLeavesTheProcessList)
{
    // An ASCII password, and one in bytes that are not UTF-8.
    for (const std::string prefix : {"Scrub-Me-", "Scrub-\xE9-"})
    {
        SCOPED_TRACE(prefix);
        // The file's MAC takes a million iterations to check: the child is inspected while it derives
        // the key, well after its arguments were parsed.
        const std::string slow = Fixture("slow.pfx");
        const std::string marker = prefix + std::to_string(getpid());
        std::string cmdline;
        std::atomic<bool> finished{false};
        std::thread reader([&] {
            // Find the child by its own program and the file it was given.
            while (cmdline.empty() && !finished)
            {
                for (const fs::directory_entry& entry : fs::directory_iterator("/proc"))
                {
                    const std::string name = entry.path().filename().string();
                    boost::system::error_code error;
                    if (name.find_first_not_of("0123456789") != std::string::npos
                        || fs::read_symlink(entry.path() / "exe", error) != fs::path(Program()))
                    {
                        continue;
                    }
                    const std::string text = ReadAll(entry.path() / "cmdline");
                    if (text.find(slow) != std::string::npos && text.find(marker) == std::string::npos)
                    {
                        cmdline = text;
                    }
                }
                std::this_thread::yield();
            }
        });
        const ChildResult result = Run({"/validate", slow, marker});
        finished = true;
        reader.join();
        EXPECT_EQ(2, result.exitCode) << result.errors;
        EXPECT_NE(std::string::npos, cmdline.find("/validate")) << "the child was not seen while it ran";
        EXPECT_EQ(std::string::npos, cmdline.find(marker));
    }
}

// FIPS mode refuses every algorithm of OpenSSL's legacy provider, so a validation never loads it;
// only listing the key bags inside a part that such an algorithm protects needs it. The dynamic
// loader names every object it loads when LD_DEBUG=files.
// FIPS mode needs no legacy algorithm; they are loaded only to read on past a refusal.
TEST_F(QuorvelEndToEndTest, ValidationLoadsTheLegacyProviderOnlyToReadOnPastARefusal)
{
    struct Case
    {
        std::vector<std::string> arguments;
        int exitCode;
        bool loadsLegacyProvider;
    };
    const Case cases[] = {
        {{"/validate", Fixture("aes.pfx"), Password}, 0, false},
        {{"/validate", Fixture("3des.pfx"), Password}, 0, false},
        {{"/validate", "-explain", Fixture("aes.pfx"), Password}, 0, false},
        {{"/validate", Fixture("rc2.pfx"), Password}, 1, true},
        {{"/validate", "-explain", Fixture("des.pfx"), Password}, 1, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.arguments[1] + " " + c.arguments[2]);
        std::map<std::string, std::string> environment = Environment();
        environment["LD_DEBUG"] = "files";
        const ChildResult result = RunChild(Program(), c.arguments, ChildOptions{environment, ""});
        EXPECT_EQ(c.exitCode, result.exitCode);
        ASSERT_NE(std::string::npos, result.errors.find("file=")) << "the loader did not list what it loaded";
        EXPECT_EQ(c.loadsLegacyProvider, result.errors.find("ossl-modules/legacy.so") != std::string::npos);
    }
}

TEST_F(QuorvelEndToEndTest, ExplainListsEveryAlgorithmWithTheVerdict)
{
    const ChildResult refused = Run({"/validate", "-explain", Fixture("rc2.pfx"), Password});
    EXPECT_EQ(1, refused.exitCode);
    EXPECT_NE(std::string::npos, refused.output.find(NotCompliant + "MAC: SHA1: allowed in FIPS mode\n"))
        << refused.output;
    EXPECT_NE(std::string::npos, refused.output.find("pbeWithSHA1And40BitRC2-CBC: refused in FIPS mode\n"))
        << refused.output;
    // The key bag sits inside the RC2-encrypted part: listed because the password opens it.
    EXPECT_NE(std::string::npos, refused.output.find("pbeWithSHA1And3-KeyTripleDES-CBC: allowed in FIPS mode\n"))
        << refused.output;

    const ChildResult allowed = Run({"/validate", "/explain", Fixture("aes.pfx"), Password});
    EXPECT_EQ(0, allowed.exitCode);
    EXPECT_NE(std::string::npos,
              allowed.output.find("PBES2 (AES-256-CBC, PBKDF2 with hmacWithSHA256): allowed in FIPS mode\n"))
        << allowed.output;
    EXPECT_EQ(std::string::npos, allowed.output.find("refused")) << allowed.output;
}

TEST_F(QuorvelEndToEndTest, ValidateExistingReadsWhatTheStoreCommandWrote)
{
    const std::string store = BinaryDir() + "/quorvel-store";
    const std::string progress = "Retrieving current certificate settings\nTrying to load existing certificate...\n";
    const fs::path copy = home / "stored.pfx";

    const std::string settings = "quorvel: HKEY_LOCAL_MACHINE\\Software\\Torvex: ";
    VerdictComparison verdicts;

    // Nothing stored yet: the product uses no stored certificate, which the operator is told.
    ChildResult result = Run({"/validate-existing"});
    EXPECT_EQ(0, result.exitCode) << result.errors;
    EXPECT_EQ(progress + Compliant, result.output);
    EXPECT_EQ(settings + "no stored settings (nothing to check)\n", result.errors);
    verdicts.Add(result, Run({"/validate-existing", "-json"}), "");

    struct StoredCase
    {
        const char* file;
        int exitCode;
    };
    for (const StoredCase& c : {StoredCase{"aes.pfx", 0}, StoredCase{"3des.pfx", 0}, StoredCase{"rc2.pfx", 1}})
    {
        SCOPED_TRACE(c.file);
        fs::copy_file(Fixture(c.file), copy, fs::copy_options::overwrite_existing);
        const ChildResult stored = RunChild(store, {copy.string()}, ChildOptions{Environment(), Password + "\n"});
        ASSERT_EQ(0, stored.exitCode) << stored.output << stored.errors;
        result = Run({"/validate-existing"});
        EXPECT_EQ(c.exitCode, result.exitCode) << result.errors;
        EXPECT_EQ(progress + (c.exitCode == 0 ? Compliant : NotCompliant), result.output);
        // The stored file is named, not the settings, once it was read.
        EXPECT_EQ(c.exitCode == 0 ? ""
                                  : "quorvel: " + copy.string() +
                                        ": FIPS mode refuses RC2-40-CBC (certificate bag encryption); see -explain\n",
                  result.errors);
        verdicts.Add(Run({"/validate-existing", "-explain"}), Run({"/validate-existing", "-explain", "-json"}),
                     copy.string());
        // Both commands: a usage error rather than an answer about one of them.
        const ChildResult both = Run({"/validate-existing", "/validate", Fixture("missing.pfx"), "x"});
        EXPECT_EQ(1, both.exitCode);
        EXPECT_EQ("quorvel: one command at a time: /validate or /validate-existing\n" + Usage, both.errors);
    }

    // The stored file is gone: not validated.
    fs::remove(copy);
    result = Run({"/validate-existing"});
    EXPECT_EQ(2, result.exitCode);
    EXPECT_EQ("quorvel: " + copy.string() + ": cannot read: No such file or directory\n", result.errors);
    EXPECT_NE(std::string::npos, Log().find("Failed to read the certificate file")) << Log();
    EXPECT_NE(std::string::npos, Log().find("No such file or directory (system:2): " + copy.string())) << Log();

    // Another machine key cannot unprotect the password: not validated.
    fs::copy_file(Fixture("aes.pfx"), copy);
    fs::remove(home / "machine.key");
    ASSERT_EQ(0, RunChild(store, {copy.string()}, ChildOptions{Environment(), Password + "\n"}).exitCode);
    fs::remove(home / "machine.key");
    ASSERT_EQ(0, RunChild(store, {Fixture("3des.pfx")}, ChildOptions{Environment(), Password + "\n"}).exitCode);
    fs::remove(home / "machine.key");
    result = Run({"/validate-existing"});
    EXPECT_EQ(2, result.exitCode);
    EXPECT_EQ(settings + "stored password cannot be unprotected: the machine key file " + (home / "machine.key").string() +
                  " does not exist\n",
              result.errors);
    std::ofstream(home / "machine.key") << std::string(32, 'k');
    fs::permissions(home / "machine.key", fs::owner_read | fs::owner_write);
    result = Run({"/validate-existing"});
    EXPECT_EQ(2, result.exitCode);
    EXPECT_EQ(settings + "stored password cannot be unprotected: the protected data does not match this machine's key "
                         "and the entropy given (another machine key, other entropy or damaged data)\n",
              result.errors);
    verdicts.Add(result, Run({"/validate-existing", "-json"}), "");
    verdicts.Check();
}

TEST_F(QuorvelEndToEndTest, ValidateExistingRefusesAPlainTextPassword)
{
    fs::create_directories(home / "registry");
    std::ofstream(home / "registry" / "HKEY_LOCAL_MACHINE.reg")
        << "Windows Registry Editor Version 5.00\r\n\r\n[HKEY_LOCAL_MACHINE\\Software\\Torvex]\r\n"
        << "\"NUVCertFile\"=\"" << Fixture("aes.pfx") << "\"\r\n\"NUVCertPass\"=\"" << Password
        << "\"\r\n\"NUVToolVer\"=\"1\"\r\n";
    const ChildResult result = Run({"/validate-existing"});
    EXPECT_EQ(1, result.exitCode) << result.errors;
    EXPECT_NE(std::string::npos, result.output.find(NotCompliant));
    EXPECT_EQ("quorvel: HKEY_LOCAL_MACHINE\\Software\\Torvex: password not in protected form (NUVToolVer is not \"2\")\n",
              result.errors);
    VerdictComparison verdicts;
    verdicts.Add(result, Run({"/validate-existing", "-json"}), "");
    verdicts.Check();
    const std::string log = Log();
    // The masking takes the word after "password" for a value.
    EXPECT_NE(std::string::npos, log.find("Plain text TLS certificate password XXX")) << log;
    EXPECT_NE(std::string::npos, log.find("Failed to decode certificate")) << log;
    EXPECT_EQ(std::string::npos, log.find(Password)) << log;
}

TEST_F(QuorvelEndToEndTest, ValidateExistingTellsADamagedStoreFromNoStoredSettings)
{
    const std::string store = BinaryDir() + "/quorvel-store";
    const fs::path registry = home / "registry";
    const fs::path hive = registry / "HKEY_LOCAL_MACHINE.reg";
    const fs::path copy = home / "stored.pfx";
    fs::copy_file(Fixture("rc2.pfx"), copy);
    ASSERT_EQ(0, RunChild(store, {copy.string()}, ChildOptions{Environment(), Password + "\n"}).exitCode);
    const std::string stored = ReadFile(hive);
    ASSERT_EQ(1, Run({"/validate-existing"}).exitCode);

    // The stored text without the line that holds `name`.
    const auto without = [&stored](const std::string& name) {
        const std::string::size_type start = stored.find("\"" + name + "\"=");
        EXPECT_NE(std::string::npos, start) << stored;
        return stored.substr(0, start) + stored.substr(stored.find('\n', start) + 1);
    };
    std::string otherVersion = stored;
    otherVersion.replace(otherVersion.find("5.00"), 4, "9.99");

    struct StoreCase
    {
        const char* name;
        std::string contents;
        int exitCode;
        const char* reason;  // in the log, after the file's path
    };
    const StoreCase cases[] = {
        {"junk line appended", stored + "junk\r\n", 2, "not in the registry export format"},
        {"unterminated value", stored + "\"Other\"=\"no end\r\n", 2, "not in the registry export format"},
        {"other header version", otherVersion, 2, "not in the registry export format"},
        {"a folder in place of the file", "", 2, "Is a directory"},
        {"a file in place of the folder", "", 2, "Not a directory"},
        // A missing version means a password in plain text, which is refused.
        {"no version", without("NUVToolVer"), 1, nullptr},
        // Without a certificate file the machine has no stored certificate.
        {"no certificate file", without("NUVCertFile"), 0, nullptr},
        {"no key", "Windows Registry Editor Version 5.00\r\n\r\n[HKEY_LOCAL_MACHINE\\Software\\Other]\r\n", 0, nullptr},
    };
    for (const StoreCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        fs::remove_all(registry);
        if (std::string(c.name) == "a folder in place of the file")
        {
            fs::create_directories(hive);
        }
        else if (std::string(c.name) == "a file in place of the folder")
        {
            WriteFile(registry, "not a folder");
        }
        else
        {
            fs::create_directories(registry);
            WriteFile(hive, c.contents);
        }
        const ChildResult result = Run({"/validate-existing"});
        EXPECT_EQ(c.exitCode, result.exitCode) << result.output << result.errors;
        EXPECT_NE(std::string::npos,
                  result.output.find(c.exitCode == 0 ? Compliant : c.exitCode == 1 ? NotCompliant : NotValidated))
            << result.output;
        if (c.reason != nullptr)
        {
            const std::string log = Log();
            EXPECT_NE(std::string::npos, log.find("Failed to read the stored certificate settings")) << log;
            EXPECT_NE(std::string::npos, log.find(c.reason)) << log;
            EXPECT_NE(std::string::npos, log.find(hive.string())) << log;
        }
        fs::remove_all(registry);
    }
}

TEST_F(QuorvelEndToEndTest, ValidateExistingWithAnUnusableConfigurationDoesNotValidate)
{
    const std::string store = BinaryDir() + "/quorvel-store";
    const fs::path copy = home / "stored.pfx";
    fs::copy_file(Fixture("aes.pfx"), copy);
    ASSERT_EQ(0, RunChild(store, {copy.string()}, ChildOptions{Environment(), Password + "\n"}).exitCode);
    ASSERT_EQ(0, Run({"/validate-existing"}).exitCode);

    struct ConfigurationCase
    {
        const char* name;
        std::string contents;  // empty: a folder in place of the file
        const char* reason;
        bool file;  // the reason names the file
    };
    const ConfigurationCase cases[] = {
        {"a line without a value", "# settings\ngarbage line\n", "Malformed configuration line 2", true},
        {"a folder in place of the file", "", "Is a directory", true},
        {"entropy of the wrong length", "Torvex.Vorn.TlsCertificatePasswordEntropy=short\n", "exactly 14 ASCII characters", false},
    };
    for (const ConfigurationCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        fs::remove_all(config);
        if (c.contents.empty())
        {
            fs::create_directories(config);
        }
        else
        {
            WriteFile(config, c.contents);
        }
        fs::remove_all(home / "data");
        const ChildResult result = Run({"/validate-existing"});
        EXPECT_EQ(2, result.exitCode) << result.output << result.errors;
        EXPECT_NE(std::string::npos, result.output.find(NotValidated)) << result.output;
        // A configuration the log writer cannot read silences the log: the reason is then told
        // on standard error.
        const std::string told = Log() + result.errors;
        EXPECT_NE(std::string::npos, told.find(c.reason)) << told;
        if (c.file)
        {
            EXPECT_NE(std::string::npos, told.find(config.string())) << told;
        }
    }
    fs::remove_all(config);
    EXPECT_EQ(0, Run({"/validate-existing"}).exitCode);
}

TEST_F(QuorvelEndToEndTest, AnswersWithoutAUsableLogFolder)
{
    struct LogFolderCase
    {
        const char* name;
        fs::path fileInTheWay;  // a file where a folder of the log's path should be
        const char* logged;     // what the notice names
    };
    const LogFolderCase cases[] = {
        {"data folder is a file", home / "data", "Not a directory"},
        {"log folder is a file", home / "data" / "Torvex" / "Log" / "quorvel", "File exists"},
    };
    for (const LogFolderCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        fs::remove_all(home / "data");
        fs::create_directories(c.fileInTheWay.parent_path());
        WriteFile(c.fileInTheWay, "in the way");
        for (const auto& answer : {std::make_pair("aes.pfx", 0), std::make_pair("rc2.pfx", 1)})
        {
            const ChildResult result = Run({"/validate", Fixture(answer.first), Password});
            ASSERT_EQ(0, result.signal) << result.errors;
            EXPECT_EQ(answer.second, result.exitCode) << result.errors;
            EXPECT_NE(std::string::npos, result.output.find(answer.second == 0 ? Compliant : NotCompliant))
                << result.output;
            // Said once, however many entries the run had for its log.
            const std::string notice = "quorvel: the log is unavailable (";
            EXPECT_EQ(0u, result.errors.find(notice)) << result.errors;
            EXPECT_EQ(result.errors.find(notice), result.errors.rfind(notice)) << result.errors;
            EXPECT_NE(std::string::npos, result.errors.find(c.logged)) << result.errors;
        }
    }
}

TEST_F(QuorvelEndToEndTest, ClosedOrFullStandardStreams)
{
    // With standard error closed, the usage text must not end up in the log file that took its
    // number.
    ChildOptions options{Environment(), ""};
    options.closedDescriptors = {STDERR_FILENO};
    ChildResult result = RunChild(Program(), {"/bogus"}, options);
    EXPECT_EQ(1, result.exitCode);
    EXPECT_EQ(std::string::npos, Log().find("Usage")) << Log();

    // The same for standard output and the answer; standard input closed is no input.
    options.closedDescriptors = {STDIN_FILENO, STDOUT_FILENO};
    result = RunChild(Program(), {"/validate", Fixture("aes.pfx"), Password}, options);
    EXPECT_EQ(0, result.exitCode) << result.errors;
    EXPECT_EQ(std::string::npos, Log().find(Compliant)) << Log();
    result = RunChild(Program(), {"/validate", "-password-stdin", Fixture("aes.pfx")}, options);
    EXPECT_EQ(1, result.exitCode) << result.errors;
    EXPECT_EQ(std::string::npos, Log().find("Usage")) << Log();

    // An answer that cannot be written is reported; the exit code still holds it.
    options.closedDescriptors.clear();
    options.outputFile = "/dev/full";
    result = RunChild(Program(), {"/validate", Fixture("rc2.pfx"), Password}, options);
    EXPECT_EQ(1, result.exitCode);
    EXPECT_NE(std::string::npos, result.errors.find("quorvel: the result could not be written to standard output"))
        << result.errors;
}

TEST_F(QuorvelEndToEndTest, ReadsFilesOfUnknownSizeAndBoundsEveryInput)
{
    const std::string container = ReadFile(Fixture("aes.pfx"));
    const std::string limit = std::to_string(16 * 1024 * 1024);

    // A pipe is not a file: it is refused rather than read, as a writer could hold it open forever.
    ChildResult result = Run({"/validate", "/dev/stdin", Password}, container);
    EXPECT_EQ(2, result.exitCode) << result.output << result.errors;
    EXPECT_EQ("quorvel: /dev/stdin: cannot read: not a regular file (a named pipe (FIFO))\n", result.errors);

    // A file larger than any real container is refused before it is read.
    const fs::path huge = home / "huge.pfx";
    WriteFile(huge, container);
    fs::resize_file(huge, 16 * 1024 * 1024 + 1);
    result = Run({"/validate", huge.string(), Password});
    EXPECT_EQ(2, result.exitCode) << result.output << result.errors;
    EXPECT_EQ("Validating certificate " + huge.string() + "...\n" + NotValidated, result.output);
    EXPECT_NE(std::string::npos, Log().find("the file is larger than " + limit + " bytes")) << Log();

    // A password line beyond the store command's bound is refused without reading the rest.
    const std::string refusal = "quorvel: -password-stdin: the password is longer than 4096 characters\n";
    result = Run({"/validate", "-password-stdin", Fixture("aes.pfx")}, std::string(4097, 'p') + "\n");
    EXPECT_EQ(1, result.exitCode);
    EXPECT_NE(std::string::npos, result.errors.find(refusal)) << result.errors;
    result = Run({"/validate", "-password-stdin", Fixture("aes.pfx")}, std::string(4096, 'p') + "\r\n");
    EXPECT_EQ(2, result.exitCode) << result.errors;
    EXPECT_EQ(std::string::npos, result.errors.find(refusal)) << result.errors;

    // A configuration beyond its bound, or a device without end, is refused with its reason.
    const std::string store = BinaryDir() + "/quorvel-store";
    ASSERT_EQ(0, RunChild(store, {Fixture("aes.pfx")}, ChildOptions{Environment(), Password + "\n"}).exitCode);
    WriteFile(config, std::string(1024 * 1024 + 1, '#'));
    result = Run({"/validate-existing"});
    EXPECT_EQ(2, result.exitCode) << result.output << result.errors;
    EXPECT_NE(std::string::npos, result.errors.find("The configuration file is larger than")) << result.errors;
    config = "/dev/zero";
    result = Run({"/validate-existing"});
    EXPECT_EQ(2, result.exitCode) << result.output << result.errors;
    EXPECT_NE(std::string::npos, result.errors.find("The configuration file is not a regular file (a character device)"))
        << result.errors;
    result = Run({"/validate", Fixture("aes.pfx"), Password});
    EXPECT_EQ(0, result.exitCode) << result.output << result.errors;
}

} // namespace
