#include "Logging/LogProducerFactoryCreator.h"

#include "Framework/ApplicationDataFolderManager.h"
#include "Framework/ApplicationInfo.h"
#include "Core/CommandLinePath.h"
#include "Logging/LogLevel.h"
#include "Logging/LogProducerFactoryInternal.h"
#include "Logging/LogFilePlatform.h"
#include "Logging/LogUnavailableNotice.h"
#include "Logging/LoggingService.h"
#include "Core/StringConversion.h"

#include <cstdint>

namespace Torvex { namespace Logging {

namespace {

// This program's logging: set up at the first level test, everything up to Debug, files of at
// most 5 MiB, the two newest kept, none older than 30 days, no compression.
constexpr int ActivationNever = 0;
constexpr int ActivationAtFirstTest = 2;
constexpr std::uint64_t MaxFileSize = 0x500000;
constexpr int MaxFiles = 2;
constexpr int MaxAgeDays = 30;
constexpr bool Compress = false;

} // namespace

boost::filesystem::path LogProducerFactoryCreator::LogFolder()
{
    return Framework::ApplicationDataFolderManager::Instance().GetLogFolder(
        boost::filesystem::path(Core::WideToUtf8(Framework::ApplicationInfo::Instance().GetExecutableName())),
        Framework::ApplicationDataFolderManager::User, true);
}

LogProducerFactory* LogProducerFactoryCreator::Create()
{
    const std::wstring executableName = Framework::ApplicationInfo::Instance().GetExecutableName();
    LoggingService& service = LoggingService::Instance();
    boost::filesystem::path logFolder;
    int activation = ActivationAtFirstTest;
    try
    {
        // Made here by the log's own rules, not the folder manager's: a folder that others
        // control is refused before anything is created in it.
        logFolder = LogFolder();
        Platform::PrepareLogFolder(logFolder);
    }
    catch (const std::exception& error)
    {
        // No usable log folder: the program runs without its log.
        LogUnavailableNotice::Report(error);
        activation = ActivationNever;
    }
    boost::optional<std::uint64_t> maxFileSize = MaxFileSize;
    service.Configure(activation, static_cast<int>(LogLevel::Debug), Core::Utf8ToWide(Core::CommandLinePath::Text(logFolder)),
                      executableName, std::move(maxFileSize), MaxFiles, MaxAgeDays, Compress);
    return new LogProducerFactoryInternal();
}

}} // namespace Torvex::Logging
