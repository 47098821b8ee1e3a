// Both programs, run as they ship, against input chosen to make them lie: file names that hold
// control text, passwords that look like options or hold a zero byte, a reader that goes away,
// a MAC digest nobody knows.

#include "Support/FileContents.h"
#include "Support/RunChild.h"
#include "Support/TestFolder.h"

#include <boost/filesystem.hpp>
#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace fs = boost::filesystem;
using namespace Torvex::Test;

namespace {

const std::string Password = "Hostile-Passw0rd";
const std::string NotValidated = "Could not validate certificate, possibly invalid format or wrong passphrase\n";
const std::string Compliant = "Certificate validated successfully and is compliant\n";

// Read at each call; without the variable the programs are looked for in the current folder.
std::string BinaryDir()
{
    const char* binary = std::getenv("QUORVEL_BINARY_DIR");
    return binary != nullptr ? binary : ".";
}

// Why `text` could drive a terminal or split a line, or "" when it cannot: a control character
// other than the line feed, DEL, a C1 control, or bytes that are not UTF-8.
std::string Hazard(const std::string& text)
{
    // Goes character by character, not byte by byte: a lead byte decides how many bytes belong
    // together, and the position moves on by that many.
    for (std::size_t at = 0; at < text.size();)
    {
        const auto byte = static_cast<unsigned char>(text[at]);
        // Tab and carriage return count as hazards too, since the line feed is the one exception
        // below 0x20.
        if ((byte < 0x20 && byte != '\n') || byte == 0x7F)
        {
            return "control byte at " + std::to_string(at);
        }
        // The length comes from the lead byte's top bits: 0xC3 gives 2, 0xE9 gives 3, and 0xFF or
        // a stray continuation byte gives 0. A character that the end of the text cuts off is
        // refused by the size check that follows, which also keeps the loop below within the text.
        const std::size_t length = byte < 0x80 ? 1 : (byte >> 5) == 0x6 ? 2 : (byte >> 4) == 0xE ? 3 : (byte >> 3) == 0x1E ? 4 : 0;
        if (length == 0 || at + length > text.size())
        {
            return "not UTF-8 at " + std::to_string(at);
        }
        for (std::size_t i = 1; i < length; ++i)
        {
            // Continuation bytes have the form 10xxxxxx. In "caf" 0xE9 0xFF the lead byte promises
            // three bytes, but 0xFF does not fit, so the answer is "not UTF-8 at 3".
            if ((static_cast<unsigned char>(text[at + i]) & 0xC0) != 0x80)
            {
                return "not UTF-8 at " + std::to_string(at);
            }
        }
        // U+0080 to U+009F are written as 0xC2 and then 0x80 to 0x9F; U+009B, for example, is C2
        // 9B. The byte after 0xC2 is known to exist, as the length was checked above.
        if (byte == 0xC2 && static_cast<unsigned char>(text[at + 1]) <= 0x9F)
        {
            return "C1 control at " + std::to_string(at);
        }
        at += length;
    }
    return "";
}

// A closing line feed adds no empty line: "a\nb\n" gives two lines, and an empty text gives none.
std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream stream(text);
    for (std::string line; std::getline(stream, line);)
    {
        lines.push_back(line);
    }
    return lines;
}

// Lower case, to match what Python's bytes.hex() prints in the JSON test. The casts matter where
// char is signed: 0xE9 would otherwise be a negative index.
std::string Hex(const std::string& bytes)
{
    static const char digits[] = "0123456789abcdef";
    std::string text;
    for (const char c : bytes)
    {
        text += digits[static_cast<unsigned char>(c) >> 4];
        text += digits[static_cast<unsigned char>(c) & 0xF];
    }
    return text;
}

struct HostileName
{
    const char* label;
    std::string name;   // the file name's bytes
    std::string shown;  // how every sink shows it
};

void PrintTo(const HostileName& value, std::ostream* stream)
{
    *stream << value.label;
}

// Some literals are cut in two because a hex escape in C++ takes every hex digit after it: "\x9b"
// followed directly by "31" would be read as one number.
const HostileName hostileNames[] = {
    {"ForgedResultAndLogEntry",
     "x\n[E 2027-01-01T00:00:00Z] FORGED\nCertificate validated successfully and is compliant",
     "x\\x0A[E 2027-01-01T00:00:00Z] FORGED\\x0ACertificate validated successfully and is compliant"},
    {"TerminalTitle", "title\x1b]0;owned\x07.pfx", "title\\x1B]0;owned\\x07.pfx"},
    {"C1ControlSequence", "csi\xc2\x9b" "31mred\x7f.pfx", "csi\\u009B31mred\\x7F.pfx"},
    {"InvalidUtf8", "caf\xe9\xff\xc3.pfx", "caf\\xE9\\xFF\\xC3.pfx"},
    {"Backslashes", "back\\slash\\x41\\\\.pfx", "back\\slash\\x5Cx41\\\\.pfx"},
    {"PlainUnicode", "Gr\xc3\xbc\xc3\x9f" "e-\xe8\xa8\xbc\xe6\x98\x8e.pfx", "Gr\xc3\xbc\xc3\x9f" "e-\xe8\xa8\xbc\xe6\x98\x8e.pfx"},
};

// One container for every run, made with the openssl command line.
class QuorvelHostileInputTest : public ::testing::Test
{
protected:
    // Filled once per suite. HostileNameTest inherits the set-up, so the containers are made for
    // its suite as well.
    static std::unique_ptr<TestFolder> fixtures;

    static void SetUpTestSuite()
    {
        fixtures = std::make_unique<TestFolder>();
        const std::string dir = fixtures->Path().string() + "/";
        // Key and certificate come first, since both containers are exported from these two files.
        // The key is left unencrypted so that no later command has to ask for a password.
        OpenSsl({"req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:P-256", "-nodes", "-keyout",
                 dir + "key.pem", "-out", dir + "cert.pem", "-days", "30", "-subj", "/CN=hostile.example"});
        MakeContainer("aes.pfx", Password);
        // A password that is spelled like the runner's own option.
        MakeContainer("option-password.pfx", "/NEW_FOLDER_STRUCTURE");
    }

    static void TearDownTestSuite() { fixtures.reset(); }

    // Returns void because ASSERT_EQ leaves the function with a plain return.
    static void OpenSsl(const std::vector<std::string>& arguments)
    {
        const ChildResult result = RunChild("openssl", arguments);
        ASSERT_EQ(0, result.exitCode) << result.errors;
    }

    static void MakeContainer(const std::string& name, const std::string& password)
    {
        const std::string dir = fixtures->Path().string() + "/";
        // AES for both bags and SHA-256 for the MAC make a container that the default validation
        // accepts, so a failure in a test comes from the input under test and not from the
        // algorithms.
        OpenSsl({"pkcs12", "-export", "-in", dir + "cert.pem", "-inkey", dir + "key.pem", "-out", dir + name,
                 "-passout", "pass:" + password, "-keypbe", "AES-256-CBC", "-certpbe", "AES-256-CBC", "-macalg",
                 "SHA256"});
    }

    static std::string Fixture(const std::string& name) { return (fixtures->Path() / name).string(); }

    // Sends settings, data, registry and machine key to the test's own folder. Both programs get
    // the same places, which is how /validate-existing finds what quorvel-store saved earlier in a
    // test.
    std::map<std::string, std::string> Environment() const
    {
        return {{"HOME", home.string()},
                {"XDG_DATA_HOME", (home / "data").string()},
                {"TORVEX_CONFIG", (home / "torvex.conf").string()},
                {"TORVEX_REGISTRY_DIR", (home / "registry").string()},
                {"TORVEX_MACHINE_KEY", (home / "machine.key").string()}};
    }

    ChildResult Quorvel(const std::vector<std::string>& arguments, const std::string& input = "") const
    {
        return RunChild(BinaryDir() + "/quorvel", arguments, ChildOptions{Environment(), input});
    }

    ChildResult Store(const std::string& file, const std::string& input) const
    {
        return RunChild(BinaryDir() + "/quorvel-store", {file}, ChildOptions{Environment(), input});
    }

    // Everything quorvel logged, all log files together.
    std::string Log() const
    {
        std::string text;
        // Follows from XDG_DATA_HOME in Environment(), so the two must be changed together.
        // Without the folder the log reads as empty. Files are joined in no set order, so the
        // checks search the text and do not rely on its sequence.
        const fs::path folder = home / "data" / "Torvex" / "Log" / "quorvel";
        if (fs::is_directory(folder))
        {
            for (const fs::directory_entry& entry : fs::directory_iterator(folder))
            {
                text += ReadFile(entry.path());
            }
        }
        return text;
    }

    const TestFolder homeFolder;
    // Has to stay below homeFolder: members are initialised in the order of their declaration.
    const fs::path home = homeFolder.Path();
};

std::unique_ptr<TestFolder> QuorvelHostileInputTest::fixtures;

class HostileNameTest : public QuorvelHostileInputTest, public ::testing::WithParamInterface<HostileName>
{
protected:
    // The file's folder: plain ASCII, so that only the name itself is hostile.
    std::string Dir() const { return (home / "files").string(); }
    std::string Path() const { return Dir() + "/" + GetParam().name; }
    std::string Shown() const { return Dir() + "/" + GetParam().shown; }

    // Makes the folder but not the file, so the first run in each test meets a missing file.
    void SetUp() override { fs::create_directories(Dir()); }
};

} // namespace

TEST_P(HostileNameTest, QuorvelShowsTheNameInertOnBothStreamsAndInTheLog)
{
    const ChildResult result = Quorvel({"/validate", "-password-stdin", Path()}, Password + "\n");

    EXPECT_EQ(2, result.exitCode) << result.errors;
    // Compared as a whole, which is what catches a name that splits the line: Hazard lets line
    // feeds pass.
    EXPECT_EQ("Validating certificate " + Shown() + "...\n" + NotValidated, result.output);
    EXPECT_EQ("quorvel: " + Shown() + ": cannot read: No such file or directory\n", result.errors);
    EXPECT_EQ("", Hazard(result.output));
    EXPECT_EQ("", Hazard(result.errors));

    // The log names the failure and the path, which can neither break the entry nor forge one.
    const std::string log = Log();
    EXPECT_NE(std::string::npos, log.find("Failed to read the certificate file\n")) << log;
    // The 2 is the system's code for a missing file, so the log has to carry the true cause along
    // with the escaped path.
    EXPECT_NE(std::string::npos, log.find("No such file or directory (system:2): " + Shown() + "\n")) << log;
    EXPECT_EQ(std::string::npos, log.find("Unknown error while validating certificate")) << log;
    EXPECT_EQ("", Hazard(log));
    for (const std::string& line : Lines(log))
    {
        EXPECT_NE(0u, line.find("[E 2027")) << log;
    }
}

TEST_P(HostileNameTest, QuorvelJsonKeepsTheExactNameAndNothingElse)
{
    const ChildResult result = Quorvel({"/validate", "-json", "-password-stdin", Path()}, Password + "\n");

    EXPECT_EQ(2, result.exitCode) << result.errors;
    EXPECT_EQ("", Hazard(result.output));
    // A raw line feed from the name would give more than one line; JSON has to write it as an
    // escape.
    ASSERT_EQ(1u, Lines(result.output).size()) << result.output;
    // The name's bytes as a reader of the document gets them back: the text when it is UTF-8,
    // else the Base64 bytes beside it.
    const std::string script = R"(
import base64, json, sys
answer = json.loads(sys.stdin.buffer.read())
for key in ("file", "reasonConcerns"):
    if key + "Bytes" in answer:
        data = base64.b64decode(answer[key + "Bytes"])
        assert "\ufffd" in answer[key], answer[key]
    else:
        data = answer[key].encode("utf-8")
    print(key, data.hex())
)";
    // The document goes in on standard input and the script prints each name as hex. Where a
    // "Bytes" key is present, the plain text must hold the replacement character U+FFFD. A failed
    // assertion or broken JSON ends Python with a code other than 0.
    const ChildResult parsed = RunChild("python3", {"-c", script}, ChildOptions{{}, result.output});
    ASSERT_EQ(0, parsed.exitCode) << parsed.errors << result.output;
    // Hex shows every byte of the path, even those that are no text: the InvalidUtf8 name ends in
    // 636166e9ffc32e706678.
    EXPECT_EQ("file " + Hex(Path()) + "\nreasonConcerns " + Hex(Path()) + "\n", parsed.output);
}

TEST_P(HostileNameTest, QuorvelStoreShowsTheNameInertOnBothStreams)
{
    const ChildResult missing = Store(Path(), Password + "\n");

    EXPECT_EQ(1, missing.exitCode);
    EXPECT_EQ("", missing.output);
    EXPECT_EQ("", Hazard(missing.errors));
    ASSERT_EQ(1u, Lines(missing.errors).size()) << missing.errors;
    EXPECT_NE(std::string::npos, missing.errors.find(Shown())) << missing.errors;

    // A file that opens is stored, and the name is shown again on standard output, and by the
    // stored-settings check once the file is gone.
    fs::copy_file(Fixture("aes.pfx"), Path());
    const ChildResult stored = Store(Path(), Password + "\n");
    EXPECT_EQ("", Hazard(stored.output));
    EXPECT_EQ("", Hazard(stored.errors));
    // The exact message is the one failure allowed here, so a name that is UTF-8 cannot slip
    // through on some other error. Nothing was stored, and the rest of the test has nothing to
    // check.
    if (stored.exitCode != 0)
    {
        // The store holds names as Unicode text: other bytes are refused, by name.
        EXPECT_EQ("quorvel-store: the path " + Shown() +
                      " is not UTF-8 text, which the store cannot hold; rename the file. Nothing was stored\n",
                  stored.errors);
        return;
    }
    // The leading line feed asks for the message to start a line after the first; with two lines
    // in all it must be the second.
    EXPECT_NE(std::string::npos, stored.output.find("\nStored the settings of " + Shown() + " in ")) << stored.output;
    EXPECT_EQ(2u, Lines(stored.output).size()) << stored.output;

    // With the file gone, the path in the next error can come from nowhere but the stored
    // settings.
    fs::remove(Path());
    const ChildResult existing = Quorvel({"/validate-existing"});
    EXPECT_EQ(2, existing.exitCode);
    EXPECT_EQ("quorvel: " + Shown() + ": cannot read: No such file or directory\n", existing.errors);
    EXPECT_EQ("", Hazard(existing.output));
    EXPECT_NE(std::string::npos, Log().find("(system:2): " + Shown() + "\n")) << Log();
    EXPECT_EQ("", Hazard(Log()));
}

INSTANTIATE_TEST_SUITE_P(Names, HostileNameTest, ::testing::ValuesIn(hostileNames),
                         [](const ::testing::TestParamInfo<HostileName>& param) { return std::string(param.param.label); });

TEST_F(QuorvelHostileInputTest, APasswordSpelledAsTheRunnersOptionReachesTheTool)
{
    // The container's password is this very spelling, so exit code 0 shows that the last argument
    // arrived as the password and was not taken for an option.
    const ChildResult result = Quorvel({"/validate", Fixture("option-password.pfx"), "/NEW_FOLDER_STRUCTURE"});

    EXPECT_EQ(0, result.exitCode) << result.errors;
    EXPECT_EQ("", result.errors);
}

TEST_F(QuorvelHostileInputTest, AZeroByteInThePasswordLineIsRefused)
{
    const ChildResult result =
        Quorvel({"/validate", "-password-stdin", Fixture("aes.pfx")}, Password + std::string(1, '\0') + "tail\n");

    EXPECT_EQ(1, result.exitCode);
    EXPECT_EQ("", result.output);
    EXPECT_EQ("quorvel: -password-stdin: the password line holds a zero byte, which a PKCS#12 password cannot carry\n",
              result.errors);
}

TEST_F(QuorvelHostileInputTest, AClosedReaderIsReportedAndTheAnswerKept)
{
    // The reader of standard output is gone before either program starts.
    const std::string script = R"(
import os, subprocess, sys
read, write = os.pipe()
os.close(read)
child = subprocess.run(sys.argv[1:], stdout=write, stderr=subprocess.PIPE,
                       input=os.environ["HOSTILE_INPUT"].encode())
sys.stdout.write("%d\n" % child.returncode)
sys.stdout.write(child.stderr.decode("utf-8", "replace"))
)";
    std::map<std::string, std::string> environment = Environment();
    // The password travels in the environment; the script hands it to the program on standard
    // input.
    environment["HOSTILE_INPUT"] = Password + "\n";

    const ChildResult quorvel = RunChild(
        "python3", {"-c", script, BinaryDir() + "/quorvel", "/validate", "-password-stdin", Fixture("aes.pfx")},
        ChildOptions{environment, ""});
    // Python reports a child killed by a signal with a negative number, so the 0 also shows that
    // writing to the closed pipe did not end the program by SIGPIPE. The lost output is told on
    // standard error, and the exit code still gives the verdict.
    EXPECT_EQ("0\nquorvel: the result could not be written to standard output\n", quorvel.output) << quorvel.errors;

    const ChildResult store =
        RunChild("python3", {"-c", script, BinaryDir() + "/quorvel-store", Fixture("aes.pfx")}, ChildOptions{environment, ""});
    EXPECT_EQ("0\nquorvel-store: standard output could not be written\n", store.output) << store.errors;
}

TEST_F(QuorvelHostileInputTest, AnUnknownMacDigestIsNamedEvenWithTheRightPassword)
{
    // The MAC's digest (SHA-256, OID 2.16.840.1.101.3.4.2.1) renumbered to one that has no name.
    std::string container = ReadFile(Fixture("aes.pfx"));
    // Tag 06, length 09 and the nine bytes of the identifier, eleven in all.
    const std::string sha256("\x06\x09\x60\x86\x48\x01\x65\x03\x04\x02\x01", 11);
    // The MAC data is the last field of a PKCS#12 file, so the last match is the one that names
    // its digest.
    const std::string::size_type at = container.rfind(sha256);
    ASSERT_NE(std::string::npos, at);
    // Changes the final component from 1 to 127. That is the largest value which fits one byte in
    // this encoding, so no length in the file has to change.
    container[at + sha256.size() - 1] = '\x7f';
    const std::string file = (home / "unknown-mac.pfx").string();
    WriteFile(file, container);

    // The password is the right one, so the error must name the digest and not blame the password.
    const ChildResult result = Quorvel({"/validate", "-password-stdin", file}, Password + "\n");

    EXPECT_EQ(2, result.exitCode);
    EXPECT_EQ("quorvel: " + file +
                  ": uses a MAC digest that FIPS mode does not know (2.16.840.1.101.3.4.2.127); see -explain\n",
              result.errors);
}
