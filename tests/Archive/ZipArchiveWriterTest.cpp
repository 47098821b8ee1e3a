/*
 * Checks the archive writer's behaviour that does not depend on special system files: entry
 * contents, names, times, folder trees, refused sources and targets, and the ZIP64 limit. Most
 * tests prepare sources, fill an archive through the fixture's Write and then look at it in two
 * ways, as parsed header fields and through the Reader helpers. Tests about Create's own errors or
 * about destruction handle the writer directly, because Write expects success and closes
 * explicitly.
 */
#include "Archive/ZipArchiveWriter.h"

#include "Archive/ArchiveTestSupport.h"
#include "Archive/ErrorCategoryZlib.h"
#include "Archive/ZipArchiveWriterFixture.h"
#include "Support/TestFolder.h"

#include <boost/filesystem/operations.hpp>
#include <gtest/gtest.h>

#include <algorithm>
#include <ctime>
#include <map>

namespace {

namespace fs = boost::filesystem;
using boost::system::error_code;
using Torvex::Archive::ZipArchiveWriter;
using namespace ArchiveTest;
using namespace Torvex::Test;

// The DOS date and time fields that a local calendar time gives.
std::pair<std::uint16_t, std::uint16_t> DosDateTime(std::time_t time)
{
    std::tm local{};
    localtime_r(&time, &local);
    // The date packs years since 1980, month and day into 7, 4 and 5 bits. With UTC as local zone,
    // 2021-03-04 gives 41 << 9 | 3 << 5 | 4 = 0x5264. tm_mon counts from 0, hence the + 1.
    const auto date = static_cast<std::uint16_t>(((local.tm_year - 80) << 9) | ((local.tm_mon + 1) << 5) | local.tm_mday);
    // Seconds are stored in steps of two to fit 5 bits, so 05:06:07 gives 5 << 11 | 6 << 5 | 3 =
    // 0x28C3 and reads back as 05:06:06.
    const auto clock = static_cast<std::uint16_t>((local.tm_hour << 11) | (local.tm_min << 5) | (local.tm_sec / 2));
    return {date, clock};
}

using ZipArchiveWriterTest = ZipArchiveWriterFixture;

TEST_F(ZipArchiveWriterTest, OneFileIsOneDeflatedEntryReadersAccept)
{
    // The sizes cover nothing, one byte, exactly 8192 bytes and one more, where a copy loop with
    // an 8 KiB buffer would end on a full or a one-byte read. The noise is there because it hardly
    // compresses.
    const std::map<std::string, std::string> contents = {
        {"empty.log", ""},
        {"one.log", "x"},
        {"chunk.log", LogText(8192)},
        {"chunk-and-one.log", LogText(8193)},
        {"text.log", LogText(300000)},
        {"noise.bin", NoiseBytes(200000, 7)},
    };
    std::vector<ReadBackCheck> checks;
    for (const auto& item : contents)
    {
        SCOPED_TRACE(item.first);
        // Each item keeps its own archive, because the comparison of contents runs once for all of
        // them after the loop.
        archive = folder.Path() / (item.first + ".zip");
        const fs::path source = Source(item.first, item.second);
        Write([&](ZipArchiveWriter& writer) {
            error_code ec;
            writer.AddFile(source, ec);
            EXPECT_FALSE(ec) << ec.message();
        });

        ExpectReaderAccepts();
        checks.push_back(ReadBackCheck{archive, item.first, source});

        const std::vector<ZipEntry> entries = ReadZipEntries(archive);
        ASSERT_EQ(1u, entries.size());
        const ZipEntry& entry = entries[0];
        EXPECT_EQ(item.first, entry.name);
        // Method 8 is Deflate, and it is expected even for the empty file, not method 0 (stored).
        EXPECT_EQ(8, entry.method);
        EXPECT_EQ(item.second.size(), entry.uncompressedSize);
        EXPECT_EQ(0, entry.flags & 0x0800) << "ASCII names carry no UTF-8 flag";
        // The whole extra block is compared, so a further field beside the timestamp would fail
        // here too.
        EXPECT_EQ(ExpectedTimeField(SourceTime), entry.localExtra);
        EXPECT_EQ(ExpectedTimeField(SourceTime), entry.centralExtra);
        const auto dos = DosDateTime(SourceTime);
        EXPECT_EQ(dos.first, entry.dosDate);
        EXPECT_EQ(dos.second, entry.dosTime);
    }
    EXPECT_TRUE(ReaderReadsSame(checks));
}

TEST_F(ZipArchiveWriterTest, TimesOutsideTheDosRangeAreClampedButKeptExactInTheTimestampField)
{
    struct Case
    {
        std::time_t time;
        std::uint16_t dosDate;
    };
    // 1970 and 1979 lie before the DOS epoch of 1980-01-01 (local time).
    const Case cases[] = {{0, (0 << 9) | (1 << 5) | 1}, {300000000, (0 << 9) | (1 << 5) | 1}};
    for (const Case& c : cases)
    {
        const fs::path source = Source("old.log", "old", c.time);
        // Both rounds write to the same archive path, so the second relies on Create replacing the
        // first round's file.
        Write([&](ZipArchiveWriter& writer) {
            error_code ec;
            writer.AddFile(source, ec);
            EXPECT_FALSE(ec);
        });
        const std::vector<ZipEntry> entries = ReadZipEntries(archive);
        ASSERT_EQ(1u, entries.size());
        // The earliest DOS date is year 0, month 1, day 1, which packs to 33. Unclamped, 1970
        // would give a year of -10, which the 7-bit field cannot hold.
        EXPECT_EQ(c.dosDate, entries[0].dosDate) << c.time;
        EXPECT_EQ(0, entries[0].dosTime) << c.time;
        EXPECT_EQ(ExpectedTimeField(c.time), entries[0].centralExtra);
        ExpectReaderAccepts();
    }
}

TEST_F(ZipArchiveWriterTest, NonAsciiNamesAreFlaggedAsUtf8)
{
    // Each accented letter is the two bytes C3 A9. A hex escape runs on over any hex digits after
    // it; here it ends because t and the dot are none.
    const std::string name = "journal-\xC3\xA9t\xC3\xA9.log"; // "journal-été.log"
    const fs::path source = Source(name, "entries");
    Write([&](ZipArchiveWriter& writer) {
        error_code ec;
        writer.AddFile(source, ec);
        EXPECT_FALSE(ec);
    });
    const std::vector<ZipEntry> entries = ReadZipEntries(archive);
    ASSERT_EQ(1u, entries.size());
    EXPECT_EQ(name, entries[0].name);
    EXPECT_EQ(0x0800, entries[0].flags & 0x0800);
    EXPECT_TRUE(ReaderReadsSame(archive, name, source));
}

TEST_F(ZipArchiveWriterTest, DirectoryTreesAreNamedRelativeToTheFolderOrUnderItsName)
{
    Source("a.log", "a");
    Source("sub/b.log", "bb");
    // A folder with nothing in it must still get an entry, as no file's path would bring it back
    // on unpacking.
    fs::create_directories(folder.Path() / "in" / "sub" / "empty");

    struct Case
    {
        const char* label;
        fs::path source;
        bool withFolder;
        std::vector<std::string> expected;
    };
    // Both lists must stay in sorted order, since they are compared with the sorted names.
    const std::vector<std::string> contents = {"a.log", "sub/", "sub/b.log", "sub/empty/"};
    const std::vector<std::string> withName = {"in/", "in/a.log", "in/sub/", "in/sub/b.log", "in/sub/empty/"};
    // In the last three cases the path's final part is not "in", yet the entries must carry that
    // name: the writer has to work out the real folder and not just take the last part as written.
    const Case cases[] = {
        {"contents", folder.Path() / "in", false, contents},
        {"contents, trailing slash", fs::path(folder.Path().string() + "/in/"), false, contents},
        {"folder", folder.Path() / "in", true, withName},
        {"folder, trailing slash", fs::path(folder.Path().string() + "/in/"), true, withName},
        {"folder, dot", folder.Path() / "in" / ".", true, withName},
        {"folder, detour", folder.Path() / "in" / "sub" / "..", true, withName},
    };
    std::vector<ReadBackCheck> checks;
    int index = 0;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.label);
        archive = folder.Path() / ("tree" + std::to_string(index++) + ".zip");
        Write([&](ZipArchiveWriter& writer) {
            error_code ec;
            if (c.withFolder)
            {
                writer.AddDirectory(c.source, ec);
            }
            else
            {
                writer.AddDirectoryContents(c.source, ec);
            }
            EXPECT_FALSE(ec) << ec.message();
        });
        const std::vector<std::string> names = Names(ReadZipEntries(archive));
        // The iterator's order is the file system's; a folder always comes before what it holds.
        std::vector<std::string> sorted = names;
        std::sort(sorted.begin(), sorted.end());
        EXPECT_EQ(c.expected, sorted);
        // A name that is not found gives names.size(), so a missing folder entry fails the order
        // checks below instead of passing them.
        const auto position = [&](const std::string& name) {
            return std::find(names.begin(), names.end(), name) - names.begin();
        };
        const std::string prefix = c.withFolder ? "in/" : "";
        EXPECT_LT(position(prefix + "sub/"), position(prefix + "sub/b.log"));
        EXPECT_LT(position(prefix + "sub/"), position(prefix + "sub/empty/"));
        if (c.withFolder)
        {
            EXPECT_EQ(0, position("in/"));
        }
        ExpectReaderAccepts();
        checks.push_back(ReadBackCheck{archive, prefix + "sub/b.log", folder.Path() / "in" / "sub" / "b.log"});
    }
    EXPECT_TRUE(ReaderReadsSame(checks));
}

TEST_F(ZipArchiveWriterTest, AnArchiveInsideTheTreeIsNotPackedIntoItself)
{
    Source("a.log", LogText(50000));
    // Create opens this file before the callback runs, so the walk over "in" can meet the archive
    // while it is being written.
    archive = folder.Path() / "in" / "self.zip";
    Write([&](ZipArchiveWriter& writer) {
        error_code ec;
        writer.AddDirectoryContents(folder.Path() / "in", ec);
        EXPECT_FALSE(ec);
    });
    EXPECT_EQ(std::vector<std::string>{"a.log"}, Names(ReadZipEntries(archive)));
    ExpectReaderAccepts();
}

TEST_F(ZipArchiveWriterTest, BadSourcesAreReportedAndLeaveTheArchiveUsable)
{
    const fs::path file = Source("a.log", "a");
    const fs::path directory = folder.Path() / "in";
    const fs::path missing = folder.Path() / "missing.log";
    // A path that leads through a regular file counts as absent: the expected code is ENOENT, as
    // for a missing file, and not ENOTDIR.
    const fs::path underFile = file / "x.log";

    enum Operation { AddFile, AddDirectory, AddDirectoryContents };
    struct Case
    {
        const char* label;
        Operation operation;
        fs::path source;
        error_code expected;
    };
    const Case cases[] = {
        {"missing file", AddFile, missing, Generic(ENOENT)},
        {"folder as file", AddFile, directory, Generic(EISDIR)},
        {"missing folder", AddDirectory, missing, Generic(ENOENT)},
        {"file as folder", AddDirectory, file, Generic(ENOTDIR)},
        {"missing folder contents", AddDirectoryContents, missing, Generic(ENOENT)},
        {"file as folder contents", AddDirectoryContents, file, Generic(ENOTDIR)},
        {"below a file", AddFile, underFile, Generic(ENOENT)},
    };
    Write([&](ZipArchiveWriter& writer) {
        for (const Case& c : cases)
        {
            error_code ec = Generic(EPERM); // stale: every operation starts from a clear code
            switch (c.operation)
            {
            case AddFile: writer.AddFile(c.source, ec); break;
            case AddDirectory: writer.AddDirectory(c.source, ec); break;
            case AddDirectoryContents: writer.AddDirectoryContents(c.source, ec); break;
            }
            EXPECT_EQ(c.expected, ec) << c.label << ": " << ec.message();
        }
        error_code ec;
        writer.AddFile(file, ec);
        EXPECT_FALSE(ec);
    });
    // Seven refused operations, then one good file: the single name shows that none of the
    // refusals left an entry.
    EXPECT_EQ(std::vector<std::string>{"a.log"}, Names(ReadZipEntries(archive)));
    ExpectReaderAccepts();
}

// Create fails in two ways. For an existing folder it returns no writer; for a path that cannot be
// opened it returns a writer together with the error. Callers therefore have to look at ec and not
// only at the pointer.
TEST_F(ZipArchiveWriterTest, CreateRefusesAFolderAndReportsPathsThatCannotBeOpened)
{
    const fs::path file = folder.WriteFile("plain", "x");
    fs::create_directories(folder.Path() / "taken.zip");
    struct Case
    {
        const char* label;
        fs::path path;
        bool writerReturned;
        error_code expected;
    };
    const Case cases[] = {
        {"existing folder", folder.Path() / "taken.zip", false, Generic(EISDIR)},
        {"folder with trailing slash", fs::path(folder.Path().string() + "/taken.zip/"), false, Generic(EISDIR)},
        {"missing parent", folder.Path() / "none" / "out.zip", true, Generic(ENOENT)},
        {"parent is a file", file / "out.zip", true, ParentIsAFileError()},
    };
    for (const Case& c : cases)
    {
        error_code ec;
        auto writer = ZipArchiveWriter::Create(c.path, ec);
        EXPECT_EQ(c.writerReturned, writer != nullptr) << c.label;
        EXPECT_EQ(c.expected, ec) << c.label << ": " << ec.message();
        if (writer)
        {
            // The same code goes to both calls, so Close must clear the error that AddFile has
            // just set. With no archive open, it has nothing to fail on.
            error_code closeError;
            writer->AddFile(file, closeError);
            EXPECT_TRUE(closeError) << c.label << ": a writer without an archive adds nothing";
            writer->Close(closeError);
            EXPECT_FALSE(closeError) << c.label;
        }
    }
    // The refusals must leave the disk as it was: the folder is still a folder and nothing took
    // the place of the plain file.
    EXPECT_TRUE(fs::is_directory(folder.Path() / "taken.zip"));
    EXPECT_FALSE(fs::exists(file / "out.zip"));
}

TEST_F(ZipArchiveWriterTest, CreateReplacesAnExistingFile)
{
    // Stands at the path that Write uses, so Create meets a file that is not a ZIP archive and
    // must start afresh.
    folder.WriteFile("out.zip", "not an archive at all");
    const fs::path source = Source("a.log", "a");
    Write([&](ZipArchiveWriter& writer) {
        error_code ec;
        writer.AddFile(source, ec);
        EXPECT_FALSE(ec);
    });
    ExpectReaderAccepts();
}

TEST_F(ZipArchiveWriterTest, DestroyingTheWriterClosesTheArchive)
{
    const fs::path source = Source("a.log", LogText(5000));
    {
        error_code ec;
        auto writer = ZipArchiveWriter::Create(archive, ec);
        ASSERT_FALSE(ec);
        writer->AddFile(source, ec);
        ASSERT_FALSE(ec);
    }
    // Checked only after the block has destroyed the writer: a ZIP file ends with its central
    // directory, and without that ending readers could not list the entry.
    ExpectReaderAccepts();
    EXPECT_EQ(LogText(5000), ReaderExtract(archive, "a.log"));
}

TEST(ZipArchiveWriterZip64, OnlyFilesAbove2147483647BytesNeedIt)
{
    // The limit is 2^31 - 1, below the 2^32 - 1 that the format's 32-bit size fields could hold,
    // so 4294967295 already expects true.
    const std::pair<std::uint64_t, bool> cases[] = {
        {0, false},
        {2147483646u, false},
        {2147483647u, false},
        {2147483648u, true},
        {4294967295u, true},
        {4294967296u, true},
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ(c.second, ZipArchiveWriter::RequiresZip64(c.first)) << c.first;
    }
}

} // namespace
