/*
 * Keeps a running sum of derivation work and turns down a charge that would take it past the
 * limit. The caller charges first and derives only on true. Once looked up, the limit stays with
 * the object, so a later change of the setting does not reach it.
 */
#include "Pkcs12/KeyDerivationBudget.h"

#include "Framework/ConfigurationManager.h"

#include <algorithm>
#include <limits>

namespace Torvex { namespace Pkcs12 {

const char* const KeyDerivationBudget::SettingKey = "Torvex.Library.Security.MaxKeyDerivationIterations";

namespace {

std::uint64_t ConfiguredLimit()
{
    const auto configured =
        Framework::ConfigurationManager::Instance().InternalGet<std::uint64_t>(KeyDerivationBudget::SettingKey, 0);
    return std::max(configured, KeyDerivationBudget::DefaultLimit);
}

} // namespace

bool KeyDerivationBudget::Charge(std::uint64_t work, const std::string& use, std::string& reason)
{
    // Stops at the maximum instead of wrapping: with total_ 5 and work 2^64-1, a plain sum would
    // be 4 and pass.
    const std::uint64_t total = std::numeric_limits<std::uint64_t>::max() - total_ < work
                                    ? std::numeric_limits<std::uint64_t>::max()
                                    : total_ + work;
    if (total > DefaultLimit)
    {
        // 0 can mean "not looked up yet" because ConfiguredLimit returns at least DefaultLimit.
        if (limit_ == 0)
        {
            limit_ = ConfiguredLimit();
        }
        if (total > limit_)
        {
            reason = "asks for " + std::to_string(total) +
                     " rounds of key derivation (iterations times key blocks; the " + use + ": " +
                     std::to_string(work) + "), more than the limit of " + std::to_string(limit_) + " (setting " +
                     SettingKey + ")";
            return false;
        }
    }
    total_ = total;
    return true;
}

}} // namespace Torvex::Pkcs12
