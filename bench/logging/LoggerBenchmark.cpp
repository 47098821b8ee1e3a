// Throughput of the logger's hot path next to spdlog writing the same entries to a plain file,
// both flushing every entry; plus the cost of the entry prefix and of the password masking.
#include "Logging/LogLinePrefix.h"
#include "Logging/LogProducerFactory.h"
#include "Logging/Logger.h"
#include "Logging/LoggingService.h"
#include "Logging/RedactPasswords.h"
#include "Core/StringConversion.h"

#include <benchmark/benchmark.h>
#include <boost/filesystem.hpp>
#include <spdlog/sinks/basic_file_sink.h>
#include <spdlog/spdlog.h>

#include <cstdlib>
#include <iostream>
#include <memory>
#include <regex>
#include <string>

namespace {

using namespace Torvex::Logging;

// 100 bytes with one password value to mask.
const std::string Message =
    "User alice connected from 192.168.10.20 with password=S3cretValue42 using profile default, ses 42";

boost::filesystem::path benchFolder;
std::shared_ptr<spdlog::logger> spdLogger;

void BM_LoggerLogInfo(benchmark::State& state)
{
    Logger& logger = Logger::Instance();
    for (auto _ : state)
    {
        if (logger.IsEnabled(LogLevel::Info))
            logger.Log(LogLevel::Info, Message);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_LoggerLogInfo)->Threads(1)->Threads(4)->UseRealTime();

void BM_SpdlogInfoFlushed(benchmark::State& state)
{
    for (auto _ : state)
        spdLogger->info(Message);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_SpdlogInfoFlushed)->Threads(1)->Threads(4)->UseRealTime();

void BM_LinePrefix(benchmark::State& state)
{
    std::string entry;
    for (auto _ : state)
    {
        entry.clear();
        AppendLinePrefix(entry, LogLevel::Info);
        benchmark::DoNotOptimize(entry.data());
    }
}
BENCHMARK(BM_LinePrefix);

void BM_RedactPasswords(benchmark::State& state)
{
    std::string entry;
    for (auto _ : state)
    {
        entry.clear();
        AppendRedactedPasswords(entry, Message);
        benchmark::DoNotOptimize(entry.data());
    }
}
BENCHMARK(BM_RedactPasswords);

// The same masking through the regular expression engine, for comparison.
void BM_RedactPasswordsRegex(benchmark::State& state)
{
    const std::regex pattern(PasswordPatternText, std::regex::ECMAScript | std::regex::icase);
    for (auto _ : state)
        benchmark::DoNotOptimize(std::regex_replace(Message, pattern, PasswordReplacementText));
}
BENCHMARK(BM_RedactPasswordsRegex);

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;

    benchFolder = boost::filesystem::temp_directory_path() / boost::filesystem::unique_path("bench-logging-%%%%-%%%%");
    boost::filesystem::create_directories(benchFolder);
    setenv("XDG_DATA_HOME", benchFolder.c_str(), 1);
    // The program's own settings (5 MiB files, the two newest kept), in a temporary folder.
    Logger::Instance();

    spdLogger = spdlog::basic_logger_mt("bench", (benchFolder / "spdlog.log").string(), true);
    spdLogger->set_pattern("[%L %Y-%m-%dT%H:%M:%S.%fZ %z %P %t] %v", spdlog::pattern_time_type::utc);
    spdLogger->flush_on(spdlog::level::info);

    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();

    spdLogger.reset();
    spdlog::shutdown();
    boost::system::error_code ignored;
    boost::filesystem::remove_all(benchFolder, ignored);
    return 0;
}
