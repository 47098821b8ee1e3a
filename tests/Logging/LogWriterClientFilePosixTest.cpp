/*
 * Checks that a write refused by the system surfaces as a FilesystemException with error code and
 * path, while the writer stays open and counts nothing. The write happens in a forked child,
 * because the lowered file size limit would otherwise stay on the whole test process, and the
 * child reports through its exit status.
 */
#include "Logging/LogWriterClientFile.h"

#include "Support/TestFolder.h"
#include "Core/ErrorInfo.h"
#include "Core/FilesystemException.h"
#include "Core/StringConversion.h"

#include <boost/exception/get_error_info.hpp>
#include <boost/make_shared.hpp>
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>

namespace {

using namespace Torvex::Core;
using namespace Torvex::Logging;
using Torvex::Test::TestFolder;

// A write the file system refuses: a child process with a file size limit of 8 bytes.
TEST(LogWriterClientFilePosixTest, FailedWriteIsReportedAndNotCounted)
{
    TestFolder folder;
    const boost::posix_time::ptime start(boost::gregorian::date(2021, 3, 4), boost::posix_time::time_duration(5, 6, 7));
    auto writer = boost::make_shared<LogWriterClientFile>(Utf8ToWide(folder.Path().string()), L"app", false, boost::none,
                                                          100, 30, nullptr, [start]() { return start; }, 24u);
    const boost::filesystem::path expectedPath =
        folder.Path() / WideToUtf8(LogWriterClientFileBase::MakeLogFileName(L"app", start));
    const pid_t child = fork();
    ASSERT_NE(-1, child);
    if (child == 0)
    {
        // At exit 0 means success, 11 that the write went through, and 12 that the exception
        // carried wrong details or left the writer in the wrong state.
        int result = 10;
        try
        {
            // Passing the limit raises SIGXFSZ, which ends a process by default; once it is
            // ignored, the write fails with EFBIG instead.
            std::signal(SIGXFSZ, SIG_IGN);
            const rlimit limit{8, 8};
            setrlimit(RLIMIT_FSIZE, &limit);
            writer->Write("0123456789abcdef");
            result = 11;
        }
        catch (const FilesystemException& error)
        {
            const boost::system::error_code* code = boost::get_error_info<TagErrorCode>(error);
            const boost::filesystem::path* path = boost::get_error_info<TagErrorPath>(error);
            result = 12;
            if (code != nullptr && code->value() == EFBIG && code->category() == boost::system::generic_category() &&
                path != nullptr && *path == expectedPath && writer->IsOpen() && writer->GetCurrentSize() == 0)
                result = 0;
        }
        // Leaves without exit handlers or a second flush of the buffers inherited from the parent.
        _exit(result);
    }
    int status = 0;
    ASSERT_EQ(child, waitpid(child, &status, 0));
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(0, WEXITSTATUS(status));
}

} // namespace
