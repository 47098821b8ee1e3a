/*
 * Tests the POSIX data protection, which seals bytes into a blob with a 32-byte machine key read
 * from a file and opens them again. The fixture writes a good key into a test folder and builds
 * one protection object on it; tests about bad keys write further files and build their own
 * objects. The first tests cover round trips and blobs that must be refused, the next ones which
 * key files are accepted, and the last ones how a key is created and how the environment names it.
 * A refusal has to leave the output empty and give a reason.
 */
#include "Registry/LogCapture.h"
#include "Support/FileContents.h"
#include "Support/ScopedEnvironment.h"
#include "Support/TestFolder.h"
#include "Core/FilesystemException.h"
#include "Crypto/DataProtection.h"
#include "Crypto/DataProtectionMachineKeyPosix.h"
#include "Crypto/DataProtectionPosix.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

using namespace Torvex::Core;
using namespace Torvex::Crypto;
using Torvex::Test::TestFolder;

namespace {

constexpr unsigned long LocalMachine = DataProtection::FlagLocalMachine;

// The view points into the caller's bytes and owns nothing, so the string must outlive it. A
// temporary is fine as a direct argument, as in BytesView(std::string("x")), because it lives
// until the whole call has returned.
ConstBufferDescriptor BytesView(const std::string& bytes)
{
    return ConstBufferDescriptor{reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()};
}

ConstBufferDescriptor BytesView(const std::vector<std::uint8_t>& bytes)
{
    return ConstBufferDescriptor{bytes.data(), bytes.size()};
}

mode_t FileMode(const boost::filesystem::path& file)
{
    // The empty braces set the structure to zero, so if stat fails the function returns mode 0 and
    // not leftover stack bytes.
    struct stat status
    {
    };
    EXPECT_EQ(0, ::stat(file.c_str(), &status));
    // Drops the file type and keeps the permission, set-id and sticky bits: a regular file's
    // 0100600 becomes 0600.
    return status.st_mode & 07777;
}

class DataProtectionTest : public ::testing::Test
{
protected:
    // The key is written while the members are still being initialised, and WriteKey uses folder_.
    // That works because folder_ is declared, and so built, before keyFile_.
    DataProtectionTest() : keyFile_(WriteKey("machine.key", std::string(32, 'k'))), protection_(keyFile_)
    {
        RegistryTest::LogCapture::Instance();
    }

    // The mode is set with chmod after the file is written, because chmod ignores the umask: a
    // test that asks for 0640 or 0602 gets just that. The default of 0600 is a mode that the key
    // check accepts.
    boost::filesystem::path WriteKey(const std::string& name, const std::string& bytes, mode_t mode = 0600)
    {
        const boost::filesystem::path file = folder_.WriteFile(name, bytes);
        EXPECT_EQ(0, ::chmod(file.c_str(), mode));
        return file;
    }

    // Seals the text with the fixture's key. Null entropy is passed on as a null descriptor, not
    // as an empty one, so tests can tell the two calls apart. A failure is recorded but does not
    // stop the test; the caller then gets whatever the blob holds.
    std::vector<std::uint8_t> Protect(const std::string& plain, const std::string* entropy)
    {
        const ConstBufferDescriptor entropyView = entropy != nullptr ? BytesView(*entropy) : ConstBufferDescriptor{};
        std::vector<std::uint8_t> blob;
        std::string reason;
        EXPECT_TRUE(protection_.Protect(BytesView(plain), entropy != nullptr ? &entropyView : nullptr, LocalMachine, blob,
                                        reason))
            << reason;
        return blob;
    }

    // The order of these three members matters: the key file is made in the folder, and the
    // protection object is built from the key's path. Destruction runs backwards, so the folder
    // goes last.
    TestFolder folder_;
    boost::filesystem::path keyFile_;
    DataProtectionPosix protection_;
};

} // namespace

TEST_F(DataProtectionTest, RoundTripKeepsEveryByte)
{
    const std::string entropy = "fourteen bytes";
    // The explicit length of 6 keeps the bytes after the zero; without it the string would end at
    // "pa". The list also holds an empty text, and 16 and 17 bytes to catch code that rounds
    // lengths to a multiple of 16.
    const std::string sizes[] = {std::string(), std::string(1, '\0'), "password", std::string("pa\0ss\xff", 6),
                                 std::string(16, 'x'), std::string(17, 'y'), std::string(5000, 'z')};
    for (const std::string& plain : sizes)
    {
        SCOPED_TRACE(plain.size());
        // The cast gives both list entries the same pointer type; a bare nullptr would not compile
        // here.
        for (const std::string* withEntropy : {&entropy, static_cast<const std::string*>(nullptr)})
        {
            const std::vector<std::uint8_t> blob = Protect(plain, withEntropy);
            // The ciphertext is as long as the plain text, with no padding: 17 bytes of text make
            // a blob of HeaderSize + 17. This has to stop the test on failure, since the next
            // check reads the first five bytes.
            ASSERT_EQ(DataProtectionPosix::HeaderSize + plain.size(), blob.size());
            // Four bytes of magic, then the version byte 1. RefusesBlobsThatDoNotMatch changes
            // each of the two in turn.
            EXPECT_EQ("TVDP\x01", std::string(blob.begin(), blob.begin() + 5));

            const ConstBufferDescriptor entropyView = withEntropy != nullptr ? BytesView(*withEntropy) : ConstBufferDescriptor{};
            // Both outputs start with old content, so the checks below also show that a success
            // replaces the text and empties the reason.
            WipedString result(std::string("stale"));
            std::string reason = "stale";
            // FlagUiForbidden was not given when the blob was made; adding it only here must not
            // matter.
            EXPECT_TRUE(protection_.Unprotect(BytesView(blob), withEntropy != nullptr ? &entropyView : nullptr,
                                              LocalMachine | DataProtection::FlagUiForbidden, result, reason))
                << reason;
            EXPECT_EQ(plain, result.Get());
            EXPECT_EQ("", reason);
        }
    }
}

TEST_F(DataProtectionTest, EachBlobHasItsOwnNonce)
{
    const std::vector<std::uint8_t> first = Protect("same", nullptr);
    const std::vector<std::uint8_t> second = Protect("same", nullptr);
    // Key, text and entropy are the same in both calls, so the blobs can differ only through
    // something chosen anew for each one. A repeated nonce would make them equal.
    EXPECT_NE(first, second);
}

TEST_F(DataProtectionTest, NoEntropyAndEmptyEntropyAreTheSame)
{
    const std::vector<std::uint8_t> blob = Protect("secret", nullptr);
    const std::string empty;
    // A valid descriptor of length zero, where Protect above was given no descriptor at all.
    const ConstBufferDescriptor emptyView = BytesView(empty);
    WipedString plain;
    std::string reason;
    EXPECT_TRUE(protection_.Unprotect(BytesView(blob), &emptyView, LocalMachine, plain, reason)) << reason;
    EXPECT_EQ("secret", plain.Get());
}

// Each case changes one thing about a call that would otherwise succeed, so the expected reason
// points to that one check. The blob is 48 bytes long: a 33-byte header and 15 bytes of
// ciphertext.
TEST_F(DataProtectionTest, RefusesBlobsThatDoNotMatch)
{
    const std::string entropy = "fourteen bytes";
    const std::vector<std::uint8_t> blob = Protect("secret password", &entropy);
    // A key of the right length that differs only in its last byte, so loading it succeeds and the
    // refusal has to come from the blob.
    const boost::filesystem::path otherKey = WriteKey("other.key", std::string(31, 'k') + "K");

    const std::string otherEntropy = "fourteen bytez";
    // Lets the table write with({}) for a blob of no bytes.
    const auto with = [&](std::vector<std::uint8_t> bytes) { return bytes; };
    std::vector<std::uint8_t> badMagic = blob;
    badMagic[0] = 'X';
    std::vector<std::uint8_t> badVersion = blob;
    // The byte after the four magic bytes is the version, so this blob claims version 2 with
    // everything else intact.
    badVersion[4] = 2;

    const struct
    {
        const char* name;
        std::vector<std::uint8_t> blob;
        boost::filesystem::path key;
        const std::string* entropy;
        unsigned long flags;
        // A part of the expected message, not all of it. The cut blobs show where the length check
        // ends: 32 bytes are "too short", while 33 bytes, a whole header with no ciphertext, pass
        // it and fail as "does not match".
        const char* reason;
    } cases[] = {
        {"another machine key", blob, otherKey, &entropy, LocalMachine, "does not match this machine's key"},
        {"other entropy", blob, keyFile_, &otherEntropy, LocalMachine, "does not match"},
        {"no entropy", blob, keyFile_, nullptr, LocalMachine, "does not match"},
        {"no header", with({}), keyFile_, &entropy, LocalMachine, "too short (0 bytes)"},
        {"header only, cut", std::vector<std::uint8_t>(blob.begin(), blob.begin() + 32), keyFile_, &entropy,
         LocalMachine, "too short (32 bytes)"},
        {"ciphertext cut", std::vector<std::uint8_t>(blob.begin(), blob.end() - 1), keyFile_, &entropy, LocalMachine,
         "does not match"},
        {"ciphertext gone", std::vector<std::uint8_t>(blob.begin(), blob.begin() + 33), keyFile_, &entropy,
         LocalMachine, "does not match"},
        {"other magic", badMagic, keyFile_, &entropy, LocalMachine, "does not start with \"TVDP\""},
        {"other version", badVersion, keyFile_, &entropy, LocalMachine, "has version 2"},
        {"user-bound protection", blob, keyFile_, &entropy, 0, "only machine-bound protection"},
        {"missing key file", blob, folder_.Path() / "none.key", &entropy, LocalMachine, "does not exist"},
    };
    for (const auto& refusal : cases)
    {
        SCOPED_TRACE(refusal.name);
        const ConstBufferDescriptor entropyView = refusal.entropy != nullptr ? BytesView(*refusal.entropy) : ConstBufferDescriptor{};
        WipedString plain(std::string("stale"));
        std::string reason;
        // A new object for each case, because the key file belongs to the object and two of the
        // cases use another one.
        EXPECT_FALSE(DataProtectionPosix(refusal.key)
                         .Unprotect(BytesView(refusal.blob), refusal.entropy != nullptr ? &entropyView : nullptr,
                                    refusal.flags, plain, reason));
        // The old text must be gone after a refusal too, so a caller that ignores the result does
        // not go on with a stale password.
        EXPECT_EQ("", plain.Get());
        EXPECT_NE(std::string::npos, reason.find(refusal.reason)) << reason;
        // The plain text was "secret password"; no part of the message may repeat its first word.
        EXPECT_EQ(std::string::npos, reason.find("secret"));
    }
}

// Changes one bit at a time over the whole blob, header included. With 10 bytes of text that is 43
// bytes and 344 attempts, and no byte may turn out to be ignored when the blob is opened.
TEST_F(DataProtectionTest, EveryFlippedBitIsRefused)
{
    const std::string entropy = "entropy";
    const ConstBufferDescriptor entropyView = BytesView(entropy);
    const std::vector<std::uint8_t> blob = Protect("a password", &entropy);
    for (std::size_t byte = 0; byte < blob.size(); ++byte)
    {
        for (int bit = 0; bit < 8; ++bit)
        {
            std::vector<std::uint8_t> damaged = blob;
            // The shift and the XOR give an unsigned int, hence the cast back to a byte.
            damaged[byte] = static_cast<std::uint8_t>(damaged[byte] ^ (1u << bit));
            WipedString plain;
            std::string reason;
            EXPECT_FALSE(protection_.Unprotect(BytesView(damaged), &entropyView, LocalMachine, plain, reason))
                << "byte " << byte << " bit " << bit;
            EXPECT_EQ("", plain.Get());
        }
    }
}

TEST_F(DataProtectionTest, RefusesUnsafeKeyFilesAndSaysWhy)
{
    // The folder must exist before the loop, or this case would be refused as missing and not as
    // the wrong kind of file.
    boost::filesystem::create_directory(folder_.Path() / "folder.key");
    const struct
    {
        const char* name;
        boost::filesystem::path file;
        // The length cases sit one byte to either side of 32. The mode cases have a valid length
        // and add a single permission bit to 0600, so that bit alone must cause the refusal.
        const char* reason;
    } cases[] = {
        {"too short", WriteKey("short.key", std::string(31, 'k')), "holds 31 bytes; a machine key is exactly 32 bytes"},
        {"too long", WriteKey("long.key", std::string(33, 'k')), "holds 33 bytes"},
        {"empty", WriteKey("empty.key", std::string()), "holds 0 bytes"},
        {"readable by group", WriteKey("group.key", std::string(32, 'k'), 0640), "readable or writable by group or others (mode 0640)"},
        {"readable by others", WriteKey("others.key", std::string(32, 'k'), 0604), "(mode 0604)"},
        {"writable by others", WriteKey("writable.key", std::string(32, 'k'), 0602), "(mode 0602)"},
        {"a folder", folder_.Path() / "folder.key", "is not a regular file"},
        {"missing", folder_.Path() / "missing.key", "does not exist"},
    };
    for (const auto& refusal : cases)
    {
        SCOPED_TRACE(refusal.name);
        DataProtectionMachineKeyPosix key;
        std::string reason;
        EXPECT_FALSE(key.Load(refusal.file, reason));
        // Every reason names the file, so that an administrator can tell which path was tried.
        EXPECT_NE(std::string::npos, reason.find("the machine key file " + refusal.file.string())) << reason;
        EXPECT_NE(std::string::npos, reason.find(refusal.reason)) << reason;

        std::vector<std::uint8_t> blob;
        // The same bad file must also stop Protect, and no partial blob may be left behind.
        EXPECT_FALSE(DataProtectionPosix(refusal.file).Protect(BytesView(std::string("x")), nullptr, LocalMachine, blob, reason));
        EXPECT_TRUE(blob.empty());
    }
}

TEST_F(DataProtectionTest, RefusalReasonGoesToTheLog)
{
    // Holds the same bytes as the fixture's key, so the blob below would open with it; only mode
    // 0644 stands in the way.
    const boost::filesystem::path file = WriteKey("logged.key", std::string(32, 'k'), 0644);
    WipedString plain;
    std::string reason;
    const std::vector<std::uint8_t> blob = Protect("x", nullptr);
    EXPECT_FALSE(DataProtectionPosix(file).Unprotect(BytesView(blob), nullptr, LocalMachine, plain, reason));
    const std::string log = RegistryTest::LogCapture::Instance().Text();
    EXPECT_NE(std::string::npos, log.find("[DataProtection] Unable to unprotect data: the machine key file " +
                                          file.string() + " is readable or writable by group or others (mode 0644)"))
        << log;
}

TEST_F(DataProtectionTest, KeyOfAnotherUserIsRefused)
{
    // Only root may give a file away, so an ordinary user's run skips the test.
    if (geteuid() != 0)
    {
        GTEST_SKIP() << "giving a file to another user needs root";
    }
    const boost::filesystem::path file = WriteKey("foreign.key", std::string(32, 'k'));
    // Must stop the test if it fails: the file would still be an acceptable key of the current
    // user, and the check below would fail for a misleading reason.
    ASSERT_EQ(0, ::chown(file.c_str(), 54321, 54321));
    DataProtectionMachineKeyPosix key;
    std::string reason;
    EXPECT_FALSE(key.Load(file, reason));
    EXPECT_NE(std::string::npos, reason.find("belongs to user 54321")) << reason;
}

// On Linux a link itself shows mode 0777, which would be refused. The test passes only if type,
// mode and owner are those of the target, here the fixture's 0600 key.
TEST_F(DataProtectionTest, SymbolicLinkToASafeKeyIsFollowed)
{
    const boost::filesystem::path link = folder_.Path() / "link.key";
    boost::filesystem::create_symlink(keyFile_, link);
    const std::vector<std::uint8_t> blob = Protect("through a link", nullptr);
    WipedString plain;
    std::string reason;
    EXPECT_TRUE(DataProtectionPosix(link).Unprotect(BytesView(blob), nullptr, LocalMachine, plain, reason)) << reason;
    EXPECT_EQ("through a link", plain.Get());
}

// "u/link/../machine.key" with u/link -> evil/sub is evil/machine.key for the kernel: the key is
// made nowhere when evil is a folder that everyone may write.
TEST_F(DataProtectionTest, CreateIfMissingJudgesTheFolderTheKernelReaches)
{
    const boost::filesystem::path home = folder_.Path();
    boost::filesystem::create_directories(home / "u");
    boost::filesystem::create_directories(home / "evil" / "sub");
    // Set with chmod because the umask would normally take the write bits away from a newly
    // created folder.
    ASSERT_EQ(0, ::chmod((home / "evil").c_str(), 0777));
    boost::filesystem::create_symlink(home / "evil" / "sub", home / "u" / "link");
    EXPECT_THROW(DataProtectionMachineKeyPosix::CreateIfMissing(home / "u" / "link" / ".." / "machine.key"),
                 FilesystemException);
    // Both readings of the path are checked: the kernel's, and the textual one, where "link/.."
    // cancels out and leaves "u/machine.key".
    EXPECT_FALSE(boost::filesystem::exists(home / "evil" / "machine.key"));
    EXPECT_FALSE(boost::filesystem::exists(home / "u" / "machine.key"));
}

TEST_F(DataProtectionTest, CreateIfMissingMakesAPrivateKeyOnce)
{
    // Neither "etc" nor "torvex" exists yet in the test folder, so the call has to make the
    // folders too.
    const boost::filesystem::path file = folder_.Path() / "etc" / "torvex" / "machine.key";
    // With an empty umask nothing is taken off the mode that the code asks for, so the 0600
    // checked below is its own doing. The old mask is put back before the first assertion that
    // could leave the test.
    const mode_t previousMask = ::umask(0);
    const bool created = DataProtectionMachineKeyPosix::CreateIfMissing(file);
    ::umask(previousMask);
    ASSERT_TRUE(created);
    EXPECT_EQ(0600u, FileMode(file));
    EXPECT_EQ(32u, boost::filesystem::file_size(file));
    const std::string first = Torvex::Test::ReadFile(file);

    // A second call reports that it made nothing and keeps the bytes; a new key here would make
    // existing blobs unreadable.
    EXPECT_FALSE(DataProtectionMachineKeyPosix::CreateIfMissing(file));
    EXPECT_EQ(first, Torvex::Test::ReadFile(file));
    // Nothing but the key is left in the folder.
    EXPECT_EQ(1, std::distance(boost::filesystem::directory_iterator(file.parent_path()),
                               boost::filesystem::directory_iterator()));

    DataProtectionMachineKeyPosix key;
    std::string reason;
    EXPECT_TRUE(key.Load(file, reason)) << reason;
    // Key bytes are raw and may contain zeros, so the length is given and not searched for.
    EXPECT_EQ(first, std::string(reinterpret_cast<const char*>(key.Data()), 32));

    const boost::filesystem::path second = folder_.Path() / "etc" / "torvex" / "second.key";
    ASSERT_TRUE(DataProtectionMachineKeyPosix::CreateIfMissing(second));
    // Two new keys must differ, which rules out a fixed or derived key.
    EXPECT_NE(first, Torvex::Test::ReadFile(second));
}

TEST_F(DataProtectionTest, FrontUsesTheKeyNamedByTheEnvironment)
{
    Torvex::Test::ScopedEnvironment environment;
    environment.Set("TORVEX_MACHINE_KEY", keyFile_.string());
    EXPECT_EQ(keyFile_, DataProtectionPosix::GetMachineKeyFile());
    std::vector<std::uint8_t> blob;
    std::string reason;
    // Goes through the static front, which takes no key path and must find it through the
    // variable. Opening the blob with the fixture's own object then proves that the same key was
    // used.
    ASSERT_TRUE(DataProtection::Protect(BytesView(std::string("front")), nullptr, LocalMachine, blob, reason)) << reason;
    WipedString plain;
    EXPECT_TRUE(protection_.Unprotect(BytesView(blob), nullptr, LocalMachine, plain, reason)) << reason;
    EXPECT_EQ("front", plain.Get());

    // Without the variable the fixed system path is expected. Only the path is compared, so the
    // file need not exist.
    environment.Set("TORVEX_MACHINE_KEY", boost::none);
    EXPECT_EQ(boost::filesystem::path("/etc/torvex/machine.key"), DataProtectionPosix::GetMachineKeyFile());
}
