/*
 * Reads size and time from one attribute query, joins their 32-bit halves and converts the time to
 * whole Unix seconds. On failure `facts` is left unchanged.
 */
#include "Core/FileFactsPlatform.h"

#include <windows.h>

namespace Torvex { namespace Core { namespace Platform {

namespace {

// 100-nanosecond intervals from 1601-01-01 to 1970-01-01.
constexpr std::uint64_t UnixEpochInFileTime = 116444736000000000ULL;
constexpr std::uint64_t FileTimeTicksPerSecond = 10000000ULL;

std::uint64_t Combine(DWORD high, DWORD low)
{
    // Widened before the shift, which would be undefined on 32 bits: high 1 and low 5 give
    // 4294967301.
    return (static_cast<std::uint64_t>(high) << 32) | low;
}

} // namespace

bool ReadRegularFileFacts(const boost::filesystem::path& path, RegularFileFacts& facts)
{
    WIN32_FILE_ATTRIBUTE_DATA data = {};
    if (!::GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &data) ||
        (data.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_DEVICE)) != 0)
    {
        return false;
    }
    facts.size = Combine(data.nFileSizeHigh, data.nFileSizeLow);
    const std::uint64_t ticks = Combine(data.ftLastWriteTime.dwHighDateTime, data.ftLastWriteTime.dwLowDateTime);
    // Times before 1970 become 0, since the unsigned subtraction would wrap; 25000000 ticks after
    // the epoch give 2.
    facts.lastWrite = ticks >= UnixEpochInFileTime
                          ? static_cast<std::time_t>((ticks - UnixEpochInFileTime) / FileTimeTicksPerSecond)
                          : 0;
    return true;
}

}}} // namespace Torvex::Core::Platform
