// Handlers created inside the test process start logging: keep its files in a temporary folder
// of this run instead of the user's data folder.

#include "Support/TestFolder.h"

#include <gtest/gtest.h>

#include <memory>

#include <stdlib.h>

namespace {

class LogFolderEnvironment : public ::testing::Environment
{
public:
    void SetUp() override
    {
        folder_ = std::make_unique<Torvex::Test::TestFolder>();
        const std::string data = (folder_->Path() / "data").string();
        setenv("XDG_DATA_HOME", data.c_str(), 1);
        setenv("HOME", folder_->Path().string().c_str(), 1);
    }

    void TearDown() override { folder_.reset(); }

private:
    std::unique_ptr<Torvex::Test::TestFolder> folder_;
};

const ::testing::Environment* const environment = ::testing::AddGlobalTestEnvironment(new LogFolderEnvironment());

} // namespace
