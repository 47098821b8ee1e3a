#include "Support/TestFolder.h"
#include "Framework/ConfigurationManager.h"


#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

using namespace Torvex::Framework;
using Torvex::Test::TestFolder;

// Readers on several threads while another thread replaces values and reloads the file: every
// look-up sees one whole value that was stored, never a torn or missing one.
TEST(ConfigurationManagerThreadTest, LookUpsRunAlongsideChanges)
{
    TestFolder folder;
    const boost::filesystem::path file = folder.WriteFile("torvex.conf", "Hours=12\nName=from file\n");
    ConfigurationManager store(file);

    std::atomic<bool> stop(false);
    std::atomic<int> badReads(0);
    std::vector<std::thread> readers;
    for (int i = 0; i < 4; ++i)
    {
        readers.emplace_back([&]() {
            while (!stop.load())
            {
                const unsigned int hours = store.InternalGet<unsigned int>("Hours", 0u);
                std::string name;
                const bool found = store.TryGetValue("Name", name);
                if ((hours != 12u && hours != 6u) || !found || (name != "from file" && name != "set"))
                {
                    ++badReads;
                }
            }
        });
    }
    for (int round = 0; round < 200; ++round)
    {
        store.SetValue("Hours", L"6");
        store.SetValue("Name", L"set");
        store.LoadFile(file);
    }
    stop.store(true);
    for (std::thread& reader : readers)
    {
        reader.join();
    }
    EXPECT_EQ(0, badReads.load());
}
