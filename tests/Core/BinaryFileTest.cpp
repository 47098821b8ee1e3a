/*
 * Exercises BinaryFileFactory, the files it opens and ReadFileToBuffer against real files on a
 * POSIX system. Each test builds its files in the fixture's folder, acts through IBinaryFile, and
 * then reads the file again by its path to see what really reached the disk. Expected errors go
 * through FailureOf, which turns a FilesystemException into a plain record of code and path that
 * can be compared. The locking tests depend on handle lifetime: a lock lasts as long as the shared
 * pointer that holds the file.
 */
#include "Support/FileContents.h"
#include "Support/TestFolder.h"
#include "Core/BinaryFileFactory.h"
#include "Core/FilesystemException.h"
#include "Core/ReadFileToBuffer.h"

#include <boost/exception/get_error_info.hpp>
#include <boost/filesystem/operations.hpp>

#include <gtest/gtest.h>

#include <cerrno>
#include <functional>
#include <string>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace Torvex::Core;
using namespace Torvex::Test;
namespace fs = boost::filesystem;

namespace {

using Opener = boost::shared_ptr<IBinaryFile> (BinaryFileFactory::*)(const fs::path&);

// Pairs an open function with its name, because a member pointer cannot be printed when a check
// fails.
struct Mode
{
    const char* name;
    Opener open;
};

// OpenReadOnly is left out because it follows other rules: a lock does not refuse it, and its
// error for a directory is checked separately.
const Mode ReadWriteModes[] = {
    {"CreateNew", &BinaryFileFactory::CreateNew},
    {"CreateAlways", &BinaryFileFactory::CreateAlways},
    {"OpenAlways", &BinaryFileFactory::OpenAlways},
    {"OpenExisting", &BinaryFileFactory::OpenExisting},
};

// The inner parentheses are required, since a call binds tighter than the .* operator.
boost::shared_ptr<IBinaryFile> Open(Opener open, const fs::path& path)
{
    return (BinaryFileFactory::Instance().*open)(path);
}

// The system error code and the path that a FilesystemException from `action` carries.
struct Failure
{
    // Kept apart from the code, because an exception without a code leaves `code` at its default,
    // which looks like success.
    bool thrown = false;
    boost::system::error_code code;
    fs::path path;
};

// Catches FilesystemException only; another exception type passes through and fails the test. A
// tag that is absent leaves its field at the default value.
Failure FailureOf(const std::function<void()>& action)
{
    Failure failure;
    try
    {
        action();
    }
    catch (const FilesystemException& error)
    {
        failure.thrown = true;
        if (const auto* code = boost::get_error_info<TagErrorCode>(error))
        {
            failure.code = *code;
        }
        if (const auto* path = boost::get_error_info<TagErrorPath>(error))
        {
            failure.path = *path;
        }
    }
    return failure;
}

// Two error codes are equal only if their categories match too, so comparing with this also proves
// that the code was reported as a system error and not as a generic one.
boost::system::error_code SystemError(int value)
{
    return boost::system::error_code(value, boost::system::system_category());
}

class BinaryFileTest : public ::testing::Test
{
protected:
    fs::path PathOf(const std::string& name) const { return folder_.Path() / name; }

    // Sizes the text from the current length and seeks to 0 first, so the result does not depend
    // on where the file stood. The position is at the end of the file afterwards. For an empty
    // file, &text[0] still refers to the string's terminator and the count is 0.
    static std::string ReadAll(IBinaryFile& file)
    {
        std::string text(static_cast<std::size_t>(file.GetLength()), '\0');
        file.Seek(0);
        file.Read(MutableBufferDescriptor{reinterpret_cast<std::uint8_t*>(&text[0]), text.size()}, 0, text.size());
        return text;
    }

    // Writes at the current position without seeking, so a caller that wants to replace the
    // content must be at the start.
    static void WriteText(IBinaryFile& file, const std::string& text)
    {
        file.Write(ConstBufferDescriptor{reinterpret_cast<const std::uint8_t*>(text.data()), text.size()}, 0,
                   text.size());
    }

    // GoogleTest builds a new fixture for each test, so every test gets its own folder object.
    TestFolder folder_;
};

} // namespace

TEST_F(BinaryFileTest, ModesOpenCreateOrRefuseAsNamed)
{
    struct Case
    {
        Opener open;
        const char* name;
        bool exists;
        int error;            // 0: opens
        // Null means that no file may exist afterwards. A refused open can still have content
        // here: CreateNew on an existing file fails but must leave "old" in place.
        const char* content;  // what the file holds after the open
    };
    const Case cases[] = {
        {&BinaryFileFactory::CreateNew, "CreateNew", false, 0, ""},
        {&BinaryFileFactory::CreateNew, "CreateNew", true, EEXIST, "old"},
        {&BinaryFileFactory::CreateAlways, "CreateAlways", false, 0, ""},
        {&BinaryFileFactory::CreateAlways, "CreateAlways", true, 0, ""},
        {&BinaryFileFactory::OpenAlways, "OpenAlways", false, 0, ""},
        {&BinaryFileFactory::OpenAlways, "OpenAlways", true, 0, "old"},
        {&BinaryFileFactory::OpenExisting, "OpenExisting", false, ENOENT, nullptr},
        {&BinaryFileFactory::OpenExisting, "OpenExisting", true, 0, "old"},
        {&BinaryFileFactory::OpenReadOnly, "OpenReadOnly", false, ENOENT, nullptr},
        {&BinaryFileFactory::OpenReadOnly, "OpenReadOnly", true, 0, "old"},
    };
    int index = 0;
    for (const Case& c : cases)
    {
        const std::string label = std::string(c.name) + (c.exists ? " on an existing file" : " on a missing file");
        // The running number gives each case a path of its own, so a file made by an earlier case
        // cannot turn a "missing" case into an existing one.
        const fs::path path = PathOf("file" + std::to_string(index++));
        if (c.exists)
        {
            folder_.WriteFile(path.filename().string(), "old");
        }
        boost::shared_ptr<IBinaryFile> file;
        const Failure failure = FailureOf([&] { file = Open(c.open, path); });
        if (c.error == 0)
        {
            ASSERT_FALSE(failure.thrown) << label << ": " << failure.code.message();
            EXPECT_EQ(path, file->GetPath()) << label;
            EXPECT_EQ(0u, file->GetPosition()) << label;
            // For CreateAlways on an existing file the expected text is empty, which shows that
            // the old three bytes were dropped by the open itself.
            EXPECT_EQ(std::string(c.content), ReadAll(*file)) << label;
        }
        else
        {
            EXPECT_TRUE(failure.thrown) << label;
            EXPECT_EQ(SystemError(c.error), failure.code) << label;
            EXPECT_EQ(path, failure.path) << label;
        }
        // Lets go of the file before the disk is examined, so the checks below see what remains
        // after closing.
        file.reset();
        EXPECT_EQ(c.content != nullptr, fs::exists(path)) << label;
        if (c.content != nullptr)
        {
            EXPECT_EQ(std::string(c.content), ReadFile(path)) << label;
        }
    }
}

TEST_F(BinaryFileTest, WritesReadsSeeksAndTruncates)
{
    const fs::path path = PathOf("data");
    const boost::shared_ptr<IBinaryFile> file = BinaryFileFactory::Instance().CreateNew(path);
    WriteText(*file, "hello, world");
    EXPECT_EQ(12u, file->GetPosition());
    EXPECT_EQ(12u, file->GetLength());

    // Offset and count select bytes inside the caller's buffer.
    const std::string source = "##XY##";
    file->Seek(7);
    // Offset 2 and count 2 pick "XY" out of "##XY##". They land on file positions 7 and 8, over
    // the "wo" of "world", and move the position to 9.
    file->Write(ConstBufferDescriptor{reinterpret_cast<const std::uint8_t*>(source.data()), source.size()}, 2, 2);
    EXPECT_EQ(9u, file->GetPosition());
    // Pushes the bytes out before the file is read through its path, which does not go through
    // this object.
    file->Flush();
    EXPECT_EQ("hello, XYrld", ReadFile(path));

    std::uint8_t target[8] = {'.', '.', '.', '.', '.', '.', '.', '.'};
    file->Seek(1);
    // Starting at file position 1, four bytes "ello" go to target[3] up to target[6]. The dots at
    // 0 to 2 and at 7 must survive.
    file->Read(MutableBufferDescriptor{target, sizeof target}, 3, 4);
    EXPECT_EQ("...ello.", std::string(reinterpret_cast<const char*>(target), sizeof target));

    file->Seek(5);
    // Truncate takes no length: it cuts at the current position, which is why the Seek(5) comes
    // first.
    file->Truncate();
    EXPECT_EQ(5u, file->GetLength());
    EXPECT_EQ("hello", ReadFile(path));
}

// Read must deliver the full count or throw, while ReadSome returns however many bytes there are,
// down to 0 at the end.
TEST_F(BinaryFileTest, ReadingPastTheEndIsAShortRead)
{
    const fs::path path = folder_.WriteFile("short", "abc");
    const boost::shared_ptr<IBinaryFile> file = BinaryFileFactory::Instance().OpenReadOnly(path);
    std::uint8_t buffer[8] = {};
    const MutableBufferDescriptor whole{buffer, sizeof buffer};

    EXPECT_NO_THROW(file->Read(whole, 0, 0));
    // Four bytes are asked of a file that has three. Running out of data is not an operating
    // system error, so the code expected below is EIO from the generic category.
    const Failure failure = FailureOf([&] { file->Read(whole, 0, 4); });
    EXPECT_TRUE(failure.thrown);
    EXPECT_EQ(boost::system::error_code(EIO, boost::system::generic_category()), failure.code);
    EXPECT_EQ(path, failure.path);

    // Seeks explicitly because the failed Read may have moved the position.
    file->Seek(0);
    EXPECT_EQ(3u, file->ReadSome(whole, 0, 8));
    EXPECT_EQ(0u, file->ReadSome(whole, 0, 8));
    // A count of 0 succeeds even at the end of the file, since nothing is missing from the
    // request.
    EXPECT_NO_THROW(file->Read(whole, 0, 0));
}

TEST_F(BinaryFileTest, RangesOutsideTheBufferAreRefused)
{
    const fs::path path = folder_.WriteFile("range", "abcdef");
    const boost::shared_ptr<IBinaryFile> file = BinaryFileFactory::Instance().OpenExisting(path);
    std::uint8_t buffer[4] = {};
    // With a buffer of 4 bytes, {0, 5} is too long and {4, 1} starts at the end. {5, 0} asks for
    // nothing but starts outside, and is refused as well. In {2, UINT64_MAX} the sum wraps round
    // to 1, so a check of the form offset + count <= size would wrongly accept it.
    const struct
    {
        std::uint64_t offset;
        std::uint64_t count;
    } ranges[] = {{0, 5}, {4, 1}, {5, 0}, {2, UINT64_MAX}};
    for (const auto& range : ranges)
    {
        const Failure read = FailureOf([&] { file->ReadSome(MutableBufferDescriptor{buffer, 4}, range.offset, range.count); });
        EXPECT_EQ(SystemError(EINVAL), read.code) << range.offset << "+" << range.count;
        const Failure write = FailureOf([&] { file->Write(ConstBufferDescriptor{buffer, 4}, range.offset, range.count); });
        EXPECT_EQ(SystemError(EINVAL), write.code) << range.offset << "+" << range.count;
        EXPECT_EQ(path, write.path);
    }
    // Refused calls must neither move the position nor touch the file, so a range has to be
    // checked before the read or write starts.
    EXPECT_EQ(0u, file->GetPosition());
    EXPECT_EQ("abcdef", ReadFile(path));
}

TEST_F(BinaryFileTest, WritingAReadOnlyFileFails)
{
    const fs::path path = folder_.WriteFile("readonly", "abc");
    const boost::shared_ptr<IBinaryFile> file = BinaryFileFactory::Instance().OpenReadOnly(path);
    const Failure write = FailureOf([&] { WriteText(*file, "x"); });
    // EBADF is what POSIX write reports for a descriptor that was not opened for writing, so the
    // refusal shows up at the write and not at the open.
    EXPECT_EQ(SystemError(EBADF), write.code);
    EXPECT_EQ(path, write.path);
    // For Truncate only the throw and the path are checked; the error value is left open.
    const Failure truncate = FailureOf([&] { file->Truncate(); });
    EXPECT_TRUE(truncate.thrown);
    EXPECT_EQ(path, truncate.path);
    EXPECT_EQ("abc", ReadFile(path));
}

TEST_F(BinaryFileTest, DirectoryIsNotAFile)
{
    const fs::path path = PathOf("folder");
    fs::create_directory(path);
    for (const Mode& mode : ReadWriteModes)
    {
        const Failure failure = FailureOf([&] { Open(mode.open, path); });
        EXPECT_TRUE(failure.thrown) << mode.name;
        EXPECT_EQ(path, failure.path) << mode.name;
        // The four modes may fail for different reasons, CreateNew because the name is taken for
        // example, so only a code other than 0 is required.
        EXPECT_NE(0, failure.code.value()) << mode.name;
    }
    // A plain POSIX open for reading succeeds on a directory, so getting EISDIR at this point
    // takes more than passing on the result of that call.
    const Failure readOnly = FailureOf([&] { BinaryFileFactory::Instance().OpenReadOnly(path); });
    EXPECT_EQ(SystemError(EISDIR), readOnly.code);
    EXPECT_EQ(path, readOnly.path);
    const Failure whole = FailureOf([&] { ReadFileToBuffer(path); });
    EXPECT_EQ(SystemError(EISDIR), whole.code);
    EXPECT_EQ(path, whole.path);
}

TEST_F(BinaryFileTest, ReadWriteOpenOfALockedFileFailsAndDestroysNothing)
{
    const fs::path path = folder_.WriteFile("locked", "precious");
    for (const Mode& first : ReadWriteModes)
    {
        // The file already exists, so CreateNew could not open it and cannot be the holder.
        if (std::string(first.name) == "CreateNew")
        {
            continue;
        }
        boost::shared_ptr<IBinaryFile> holder = Open(first.open, path);
        // CreateAlways empties the file, both as the holder and when it opens the file again at
        // the end of its round. Writing the text anew gives every holder the same content to
        // protect; for the other modes it overwrites the same eight bytes.
        WriteText(*holder, "precious");
        holder->Seek(0);
        for (const Mode& second : ReadWriteModes)
        {
            const Failure failure = FailureOf([&] { Open(second.open, path); });
            // CreateNew fails on the existing name, whatever the lock; the other modes get as far
            // as the lock and find it taken.
            const int expected = std::string(second.name) == "CreateNew" ? EEXIST : EWOULDBLOCK;
            EXPECT_EQ(SystemError(expected), failure.code) << first.name << " then " << second.name;
            EXPECT_EQ(path, failure.path) << first.name << " then " << second.name;
        }
        // CreateAlways was among the refused opens, so this holds only if the file is emptied
        // after the lock is won, not as part of the open.
        EXPECT_EQ("precious", ReadFile(path)) << first.name;

        // Readers are not refused, and the lock goes with the holder.
        EXPECT_EQ("precious", ReadAll(*BinaryFileFactory::Instance().OpenReadOnly(path)));
        holder.reset();
        // The pointer returned by Open is dropped at once, so the lock is free again for the next
        // holder.
        EXPECT_NO_THROW(Open(first.open, path)) << first.name;
    }
}

TEST_F(BinaryFileTest, ReadOnlyOpenLetsOthersWriteAndDelete)
{
    const fs::path path = folder_.WriteFile("shared", "one");
    const boost::shared_ptr<IBinaryFile> reader = BinaryFileFactory::Instance().OpenReadOnly(path);
    {
        const boost::shared_ptr<IBinaryFile> writer = BinaryFileFactory::Instance().OpenExisting(path);
        WriteText(*writer, "two");
    }
    // The reader was opened before the write and still sees "two", so nothing may be cached from
    // the time of the open.
    EXPECT_EQ("two", ReadAll(*reader));
    fs::remove(path);
    EXPECT_FALSE(fs::exists(path));
    // On POSIX systems removing the name leaves the data in place until the last open descriptor
    // is closed.
    EXPECT_EQ("two", ReadAll(*reader));
}

TEST_F(BinaryFileTest, LengthAndPositionBeyondFourGigabytes)
{
    const fs::path path = PathOf("sparse");
    const boost::shared_ptr<IBinaryFile> file = BinaryFileFactory::Instance().CreateNew(path);
    // This is 5 GiB plus 7, or 5368709127. Cut to 32 bits it would become 1073741831, so an offset
    // narrowed on the way would show up here.
    const std::uint64_t far = (5ull << 30) + 7;
    // Seeking past the end is allowed and does not lengthen the file. The write of one byte does,
    // leaving a hole before it, so few disk blocks are used where the file system supports sparse
    // files.
    file->Seek(far);
    EXPECT_EQ(far, file->GetPosition());
    WriteText(*file, "z");
    EXPECT_EQ(far + 1, file->GetLength());
    file->Seek(far);
    std::uint8_t byte = 0;
    file->Read(MutableBufferDescriptor{&byte, 1}, 0, 1);
    EXPECT_EQ('z', byte);
}

TEST_F(BinaryFileTest, NoPermissionCarriesTheSystemError)
{
    const fs::path path = folder_.WriteFile("private", "secret");
    ASSERT_EQ(0, ::chmod(path.c_str(), 0));
    if (::geteuid() != 0)
    {
        const Failure failure = FailureOf([&] { BinaryFileFactory::Instance().OpenReadOnly(path); });
        EXPECT_EQ(SystemError(EACCES), failure.code);
        EXPECT_EQ(path, failure.path);
        return;
    }
    // The super-user reads any file; try as an unprivileged user in a child process, which
    // reports the error value through its exit status.
    const pid_t child = ::fork();
    // A negative result means that no child was made; it has to be caught before the comparison
    // with 0 decides which process this is.
    ASSERT_GE(child, 0);
    // The child leaves through _exit on both ways out. That skips destructors and exit handlers,
    // so the fixture and GoogleTest finish in the parent only.
    if (child == 0)
    {
        // The group is changed first, because after setuid the process would no longer have the
        // right to do it.
        if (::setgid(65534) != 0 || ::setuid(65534) != 0)
        {
            ::_exit(200);
        }
        // The status is 200 when the user could not be changed, 201 when the failure was not the
        // expected kind, and otherwise the error value itself. An exit status keeps only eight
        // bits, which is enough for EACCES.
        const Failure failure = FailureOf([&] { ReadFileToBuffer(path); });
        ::_exit(failure.thrown && failure.path == path && failure.code.category() == boost::system::system_category()
                    ? failure.code.value()
                    : 201);
    }
    int status = 0;
    ASSERT_EQ(child, ::waitpid(child, &status, 0));
    ASSERT_TRUE(WIFEXITED(status));
    if (WEXITSTATUS(status) == 200)
    {
        GTEST_SKIP() << "cannot change to an unprivileged user";
    }
    EXPECT_EQ(EACCES, WEXITSTATUS(status));
}

TEST_F(BinaryFileTest, ReadFileToBufferReadsTheWholeFile)
{
    std::string content;
    for (int i = 0; i < 100000; ++i)
    {
        // Because 7 is odd, i * 7 runs through all 256 byte values before repeating, so nulls and
        // line ends are among the content.
        content += static_cast<char>(i * 7);
    }
    const struct
    {
        const char* name;
        std::string content;
    } cases[] = {{"empty", ""}, {"one byte", "x"}, {"binary", content}};
    for (const auto& c : cases)
    {
        const fs::path path = folder_.WriteFile(c.name, c.content);
        const boost::shared_ptr<SimpleBuffer> buffer = ReadFileToBuffer(path);
        // An empty file must still give a buffer object, with size 0, and not a null pointer.
        ASSERT_NE(nullptr, buffer) << c.name;
        EXPECT_EQ(c.content, std::string(reinterpret_cast<const char*>(buffer->Data()), buffer->Size())) << c.name;
    }

    const fs::path missing = PathOf("missing");
    const Failure failure = FailureOf([&] { ReadFileToBuffer(missing); });
    EXPECT_EQ(SystemError(ENOENT), failure.code);
    EXPECT_EQ(missing, failure.path);
}

TEST_F(BinaryFileTest, DescriptionNamesCodeAndPath)
{
    const fs::path missing = PathOf("absent.pfx");
    try
    {
        ReadFileToBuffer(missing);
        FAIL() << "no exception";
    }
    catch (const FilesystemException& error)
    {
        // ENOENT is 2, hence "(system:2)". The line ending in the search text makes sure that
        // nothing follows the path.
        EXPECT_NE(std::string::npos,
                  std::string(error.what()).find("No such file or directory (system:2): " + missing.string() + "\n"))
            << error.what();
    }
}
