/*
 * Checks the Windows behaviour of the files that BinaryFileFactory opens: sharing between handles,
 * the system error for each kind of failed open, wide file names and short reads. OpenError
 * reduces an attempt to open a file to a Windows error number, and ErrorOf checks on the way that
 * the exception names the right path. Scopes matter in these tests: a read-write handle shuts out
 * other opens, so it has to be gone before the file is examined by its path.
 */
#include "Support/FileContents.h"
#include "Support/TestFolder.h"
#include "Core/BinaryFileFactory.h"
#include "Core/FilesystemException.h"
#include "Core/HandleWindows.h"

#include <boost/exception/get_error_info.hpp>
#include <boost/filesystem/operations.hpp>

#include <gtest/gtest.h>

#include <cerrno>
#include <string>

#include <windows.h>

using namespace Torvex::Core;
using namespace Torvex::Test;
namespace fs = boost::filesystem;

namespace {

using Opener = boost::shared_ptr<IBinaryFile> (BinaryFileFactory::*)(const fs::path&);

struct Mode
{
    const char* name;
    Opener open;
};

const Mode ReadWriteModes[] = {
    {"CreateNew", &BinaryFileFactory::CreateNew},
    {"CreateAlways", &BinaryFileFactory::CreateAlways},
    {"OpenAlways", &BinaryFileFactory::OpenAlways},
    {"OpenExisting", &BinaryFileFactory::OpenExisting},
};

// CreateNew is not in this table, because on an existing file it fails with ERROR_FILE_EXISTS,
// while the loop over these entries expects a sharing violation.
const Mode AllOpeners[] = {
    {"CreateAlways", &BinaryFileFactory::CreateAlways},
    {"OpenAlways", &BinaryFileFactory::OpenAlways},
    {"OpenExisting", &BinaryFileFactory::OpenExisting},
    {"OpenReadOnly", &BinaryFileFactory::OpenReadOnly},
};

// The system error and path a FilesystemException carries; -1 when it has none.
int ErrorOf(const FilesystemException& error, const fs::path& expectedPath)
{
    const fs::path* path = boost::get_error_info<TagErrorPath>(error);
    // A wrong or absent path marks the test as failed but does not stop it, so the error number is
    // still returned for the caller's own check.
    EXPECT_TRUE(path != nullptr && *path == expectedPath);
    const boost::system::error_code* code = boost::get_error_info<TagErrorCode>(error);
    return code != nullptr ? code->value() : -1;
}

// Returns 0 when the open succeeds. The file is closed again at once, since the returned pointer
// is not kept.
int OpenError(Opener open, const fs::path& path)
{
    try
    {
        (BinaryFileFactory::Instance().*open)(path);
    }
    catch (const FilesystemException& error)
    {
        return ErrorOf(error, path);
    }
    return 0;
}

} // namespace

// A file a read-write mode holds is shared with nobody: every later open, read-only ones too,
// fails with the sharing violation, and a refused CreateAlways does not empty the file.
TEST(BinaryFileWindowsTest, ReadWriteModesShareWithNobody)
{
    const TestFolder folder;
    for (const Mode& holder : ReadWriteModes)
    {
        SCOPED_TRACE(holder.name);
        const fs::path path = folder.Path() / (std::string(holder.name) + ".bin");
        // CreateNew needs the name to be free; the other modes start from a file that exists, and
        // OpenExisting could not work without one.
        if (holder.open != &BinaryFileFactory::CreateNew)
        {
            WriteFile(path, std::string("kept"));
        }
        const boost::shared_ptr<IBinaryFile> held = (BinaryFileFactory::Instance().*holder.open)(path);
        // These two modes begin with an empty file, so the four bytes are written here. After that
        // each holder has the same length to check.
        if (holder.open == &BinaryFileFactory::CreateNew || holder.open == &BinaryFileFactory::CreateAlways)
        {
            const std::string text = "kept";
            held->Write(ConstBufferDescriptor{reinterpret_cast<const std::uint8_t*>(text.data()), text.size()}, 0,
                        text.size());
            held->Flush();
        }
        for (const Mode& second : AllOpeners)
        {
            SCOPED_TRACE(second.name);
            EXPECT_EQ(ERROR_SHARING_VIOLATION, OpenError(second.open, path));
        }
        // The length is asked of the holder itself, as nothing else can open the file while it is
        // held. It would be 0 if the refused CreateAlways had emptied the file.
        EXPECT_EQ(4u, held->GetLength());
    }
}

// A read-only open lets others open the file for writing, write to it and delete it.
TEST(BinaryFileWindowsTest, ReadOnlyOpenLetsOthersWriteAndDelete)
{
    const TestFolder folder;
    const fs::path path = folder.WriteFile("shared.bin", "12345");
    const boost::shared_ptr<IBinaryFile> reader = BinaryFileFactory::Instance().OpenReadOnly(path);

    // Windows checks sharing in both directions: the reader must permit writing, and this handle
    // must permit the reading that is already going on. Without FILE_SHARE_READ the call would
    // fail because of this test's own flags.
    const HandleWindows writer = OwnHandle(::CreateFileW(path.c_str(), GENERIC_WRITE,
                                                         FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                                         OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    ASSERT_TRUE(writer) << ::GetLastError();
    DWORD written = 0;
    ASSERT_TRUE(::WriteFile(writer.get(), "abcdefg", 7, &written, nullptr));
    // The file grew from 5 to 7 bytes after the reader was opened, so the length has to be fetched
    // anew.
    EXPECT_EQ(7u, reader->GetLength());
    // Deleting works here while both handles are open, because both of them share delete access.
    EXPECT_TRUE(::DeleteFileW(path.c_str())) << ::GetLastError();
}

TEST(BinaryFileWindowsTest, OpenFailuresCarryTheSystemErrorAndThePath)
{
    const TestFolder folder;
    const fs::path missing = folder.Path() / "missing.bin";
    const fs::path existing = folder.WriteFile("existing.bin", "x");
    EXPECT_EQ(ERROR_FILE_NOT_FOUND, OpenError(&BinaryFileFactory::OpenReadOnly, missing));
    EXPECT_EQ(ERROR_FILE_NOT_FOUND, OpenError(&BinaryFileFactory::OpenExisting, missing));
    // Here the parent folder is missing too, which Windows reports with a different error than a
    // missing file in an existing folder.
    EXPECT_EQ(ERROR_PATH_NOT_FOUND, OpenError(&BinaryFileFactory::OpenReadOnly, folder.Path() / "no" / "file.bin"));
    EXPECT_EQ(ERROR_FILE_EXISTS, OpenError(&BinaryFileFactory::CreateNew, existing));
    // CreateFileW refuses a directory with this error unless it is asked for backup semantics.
    EXPECT_EQ(ERROR_ACCESS_DENIED, OpenError(&BinaryFileFactory::OpenReadOnly, folder.Path()));
    // The refused CreateNew must have left the existing file as it was.
    EXPECT_EQ("x", ReadFile(existing));
}

// Names outside the ANSI code page reach the system unchanged; CreateAlways empties the file;
// a short read is the generic input/output error.
TEST(BinaryFileWindowsTest, WideNamesTruncationAndShortReads)
{
    const TestFolder folder;
    const fs::path path = folder.Path() / L"\u03A9mega-\u0444\u0430\u0439\u043B.bin";
    {
        const boost::shared_ptr<IBinaryFile> file = BinaryFileFactory::Instance().CreateNew(path);
        const std::string text = "0123456789";
        // Offset 2 and count 8 write "23456789". Truncating at position 3 then leaves "234".
        file->Write(ConstBufferDescriptor{reinterpret_cast<const std::uint8_t*>(text.data()), text.size()}, 2, 8);
        file->Seek(3);
        EXPECT_EQ(3u, file->GetPosition());
        file->Truncate();
    }
    // The block above has closed the file by now, which this read needs, because a file from
    // CreateNew is shared with nobody.
    EXPECT_EQ("234", ReadFile(path));
    {
        const boost::shared_ptr<IBinaryFile> file = BinaryFileFactory::Instance().OpenReadOnly(path);
        std::uint8_t buffer[8] = {};
        // Seven bytes are asked for and three arrive, stored from buffer[1] onwards; that is why
        // '2' is expected at index 1.
        EXPECT_EQ(3u, file->ReadSome(MutableBufferDescriptor{buffer, sizeof buffer}, 1, 7));
        EXPECT_EQ('2', buffer[1]);
        EXPECT_EQ(0u, file->ReadSome(MutableBufferDescriptor{buffer, sizeof buffer}, 0, 8));
        file->Seek(0);
        try
        {
            file->Read(MutableBufferDescriptor{buffer, sizeof buffer}, 0, 4);
            ADD_FAILURE() << "a short read must throw";
        }
        catch (const FilesystemException& error)
        {
            const boost::system::error_code* code = boost::get_error_info<TagErrorCode>(error);
            ASSERT_NE(nullptr, code);
            EXPECT_EQ(boost::system::error_code(EIO, boost::system::generic_category()), *code);
        }
    }
    // The returned file is released at the end of this statement, so the size is taken from a
    // closed file.
    BinaryFileFactory::Instance().CreateAlways(path);
    EXPECT_EQ(0u, fs::file_size(path));
}
