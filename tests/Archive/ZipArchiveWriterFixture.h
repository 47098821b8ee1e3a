/*
 * Gives the archive writer tests their own folder, sources with a fixed modification time and one
 * sequence of create, fill and close. A test makes its sources with Source, adds them in the
 * callback it passes to Write, and reads the archive once Write has closed it. A test that needs
 * several archives points the archive member at a new path before each Write.
 */
#pragma once

#include "Archive/ArchiveTestSupport.h"
#include "Archive/ZipArchiveWriter.h"
#include "Support/TestFolder.h"

#include <boost/filesystem/operations.hpp>
#include <gtest/gtest.h>

#include <ctime>
#include <string>
#include <vector>

namespace ArchiveTest {

constexpr std::time_t SourceTime = 1614834367; // 2021-03-04T05:06:07Z

inline boost::system::error_code Generic(int value)
{
    return boost::system::error_code(value, boost::system::generic_category());
}

inline std::vector<std::string> Names(const std::vector<ZipEntry>& entries)
{
    std::vector<std::string> names;
    for (const ZipEntry& entry : entries)
    {
        names.push_back(entry.name);
    }
    return names;
}

// An archive "out.zip" and sources below "in" in a fresh folder.
class ZipArchiveWriterFixture : public ::testing::Test
{
protected:
    boost::filesystem::path Source(const std::string& name, const std::string& contents,
                                   std::time_t time = SourceTime)
    {
        const boost::filesystem::path file = folder.WriteFile(boost::filesystem::path("in") / name, contents);
        // Set after the contents, because writing them would move the time again.
        boost::filesystem::last_write_time(file, time);
        return file;
    }

    // Creates the archive, lets `fill` add to it and closes it, expecting no failure on the way.
    template <class Fill>
    void Write(Fill fill)
    {
        boost::system::error_code ec;
        auto writer = Torvex::Archive::ZipArchiveWriter::Create(archive, ec);
        ASSERT_FALSE(ec) << ec.message();
        ASSERT_TRUE(writer);
        fill(*writer);
        writer->Close(ec);
        ASSERT_FALSE(ec) << ec.message();
    }

    void ExpectReaderAccepts() { EXPECT_EQ("", ReaderComplaint(archive)); }

    Torvex::Test::TestFolder folder;
    // Built from folder, so it must stay declared after it: members are initialised in order of
    // declaration.
    boost::filesystem::path archive = folder.Path() / "out.zip";
};

} // namespace ArchiveTest
