/*
 * Starts eight writer threads on the one process-wide logger, joins them, then reads back the
 * whole log folder and accounts for each entry. The thread and entry numbers inside the text
 * identify an entry, so a line can be compared with its expected masked form and ticked off in a
 * table. The logger has to be configured before the threads start, and the files are read only
 * after the joins.
 */
#include "Logging/Logger.h"

#include "Support/FileContents.h"
#include "Support/ProgramLogFolder.h"
#include "Support/TestFolder.h"
#include "Logging/LogLinePrefix.h"
#include "Logging/LogProducerFactory.h"
#include "Logging/LoggingService.h"
#include "Core/StringConversion.h"

#include <boost/filesystem.hpp>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace Torvex::Core;
using namespace Torvex::Logging;
using namespace Torvex::Test;

constexpr int ThreadCount = 8;
constexpr int EntriesPerThread = 100000;
// A masked body is 44 characters, so 800000 entries need over 35 million bytes, and the limit of
// 1048576 bytes forces more than 30 files.
constexpr std::uint64_t MaxFileSize = 1 << 20;

std::string Message(int thread, int entry)
{
    char text[96];
    std::snprintf(text, sizeof(text), "load thread=%d entry=%06d password=secret%d tail", thread, entry, entry);
    return text;
}

std::string MaskedMessage(int thread, int entry)
{
    char text[96];
    std::snprintf(text, sizeof(text), "load thread=%d entry=%06d password=XXX tail", thread, entry);
    return text;
}

// Eight threads share the process's logger, whose files are small enough to roll over often.
TEST(LoggerLoadTest, ConcurrentEntriesArriveExactlyOnceAndIntact)
{
    TestFolder root;
    PrepareProgramLogFolder(root.Path(), "test_logging_threads");
    LogProducerFactory::Instance();
    const boost::filesystem::path folder = root.Path() / "load";
    // The file limit of 100000 keeps roll-over from removing files whose entries are still to be
    // counted, and compression is off because the check reads plain text.
    LoggingService::Instance().Configure(2, static_cast<int>(LogLevel::Debug), Utf8ToWide(folder.string()),
                                         L"load", MaxFileSize, 100000, 30, false);
    Logger& logger = Logger::Instance();

    // Sized before the threads start: each worker writes its own element, and the main thread
    // reads them after the joins.
    std::vector<std::uint64_t> threadIds(ThreadCount);
    std::vector<std::thread> threads;
    for (int t = 0; t < ThreadCount; ++t)
    {
        threads.emplace_back([&logger, &threadIds, t] {
            threadIds[static_cast<std::size_t>(t)] = GetCurrentThreadNumber();
            for (int n = 0; n < EntriesPerThread; ++n)
            {
                if (logger.IsEnabled(LogLevel::Info))
                    logger.Log(LogLevel::Info, Message(t, n));
            }
        });
    }
    for (std::thread& thread : threads)
        thread.join();

    // One counter per entry: thread 3, entry 42 lands in slot 300042.
    std::vector<unsigned char> seen(static_cast<std::size_t>(ThreadCount) * EntriesPerThread, 0);
    std::size_t lines = 0;
    std::size_t files = 0;
    for (const auto& entry : boost::filesystem::directory_iterator(folder))
    {
        ++files;
        const std::string text = ReadFile(entry.path());
        ASSERT_LE(text.size(), MaxFileSize) << entry.path();
        std::size_t start = 0;
        while (start < text.size())
        {
            const std::size_t end = text.find('\n', start);
            ASSERT_NE(std::string::npos, end) << "unterminated line in " << entry.path();
            const std::string line = text.substr(start, end - start);
            start = end + 1;
            ++lines;

            // body is the index of the ']' that ends the prefix, so the message starts at body +
            // 2.
            const std::size_t body = line.find("] load thread=");
            ASSERT_NE(std::string::npos, body) << line;
            ASSERT_EQ("[I ", line.substr(0, 3)) << line;
            int thread = -1;
            int number = -1;
            ASSERT_EQ(2, std::sscanf(line.c_str() + body, "] load thread=%d entry=%d", &thread, &number)) << line;
            // Must come before the numbers are used to index threadIds and seen.
            ASSERT_TRUE(thread >= 0 && thread < ThreadCount && number >= 0 && number < EntriesPerThread) << line;
            ASSERT_EQ(MaskedMessage(thread, number), line.substr(body + 2)) << line;
            char idText[32];
            // The prefix ends with the thread number in hex, padded to four places: 0x1a2c must
            // appear as a blank and "1a2c" directly before the ']'.
            std::snprintf(idText, sizeof(idText), " %4llx",
                          static_cast<unsigned long long>(threadIds[static_cast<std::size_t>(thread)]));
            ASSERT_EQ(idText, line.substr(body - std::string(idText).size(), std::string(idText).size())) << line;
            ++seen[static_cast<std::size_t>(thread) * EntriesPerThread + static_cast<std::size_t>(number)];
        }
    }
    EXPECT_EQ(seen.size(), lines);
    EXPECT_GT(files, 2u);
    for (std::size_t i = 0; i < seen.size(); ++i)
        ASSERT_EQ(1, seen[i]) << "thread " << i / EntriesPerThread << " entry " << i % EntriesPerThread;
}

} // namespace
