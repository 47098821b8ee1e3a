/*
 * Packs one file on each side of the ZIP64 limit and checks that only the larger one gets the
 * ZIP64 extra field in its local header. Each case closes its archive inside an inner block, then
 * reads back the entry's fields and sizes from the finished file.
 */
#include "Archive/ZipArchiveWriter.h"

#include "Archive/ArchiveTestSupport.h"
#include "Support/TestFolder.h"

#include <boost/filesystem/operations.hpp>
#include <gtest/gtest.h>

namespace {

namespace fs = boost::filesystem;
using boost::system::error_code;
using Torvex::Archive::ZipArchiveWriter;
using namespace ArchiveTest;
using namespace Torvex::Test;

constexpr std::uint16_t Zip64FieldId = 0x0001;

// Files of exactly the largest size without ZIP64 and one byte more, sparse so that they take no
// disk space; packing 2 GiB takes seconds, which is why this suite is labelled slow.
TEST(ZipArchiveWriterLargeFile, Zip64StartsOneBytePast2147483647)
{
    TestFolder folder;
    // 2147483647 is 2^31 - 1 and must do without the field; 2147483648 is 2^31 and must have it.
    const std::pair<std::uint64_t, bool> cases[] = {{2147483647u, false}, {2147483648u, true}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.first);
        const fs::path source = folder.WriteFile("big-" + std::to_string(c.first) + ".log", "");
        fs::resize_file(source, c.first);
        const fs::path archive = folder.Path() / ("big-" + std::to_string(c.first) + ".zip");
        {
            error_code ec;
            auto writer = ZipArchiveWriter::Create(archive, ec);
            ASSERT_FALSE(ec);
            writer->AddFile(source, ec);
            ASSERT_FALSE(ec) << ec.message();
            writer->Close(ec);
            ASSERT_FALSE(ec) << ec.message();
        }

        const std::vector<ZipEntry> entries = ReadZipEntries(archive);
        // Has to stop the test on failure, since entries[0] is read below.
        ASSERT_EQ(1u, entries.size());
        std::vector<std::uint8_t> zip64;
        EXPECT_EQ(c.second, FindExtraField(entries[0].localExtra, Zip64FieldId, zip64));
        EXPECT_EQ(c.first, entries[0].uncompressedSize);
        std::vector<std::uint8_t> time;
        EXPECT_TRUE(FindExtraField(entries[0].localExtra, 0x5455, time));
        EXPECT_TRUE(FindExtraField(entries[0].centralExtra, 0x5455, time));

        EXPECT_EQ("", ReaderComplaint(archive));
        EXPECT_EQ(c.first, ReaderFirstEntrySize(archive));
        // Removed before the next round, so the two big sources are never in the folder together.
        fs::remove(source);
    }
}

} // namespace
