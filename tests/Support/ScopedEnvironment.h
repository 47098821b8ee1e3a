#pragma once

#include <boost/optional.hpp>

#include <string>
#include <utility>
#include <vector>

namespace Torvex { namespace Test {

// Sets or removes environment variables and restores their earlier state, in reverse order,
// when it goes away.
class ScopedEnvironment
{
public:
    ScopedEnvironment() = default;
    ~ScopedEnvironment();
    ScopedEnvironment(const ScopedEnvironment&) = delete;
    ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;

    // An empty optional removes the variable.
    void Set(const std::string& name, const boost::optional<std::string>& value);

    // Restores the earlier state now, for callers that must act on it before the scope ends.
    void Restore();

private:
    std::vector<std::pair<std::string, boost::optional<std::string>>> saved_;
};

}} // namespace Torvex::Test
