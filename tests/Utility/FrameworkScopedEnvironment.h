/*
 * Set notes a variable's current value in a list before changing it, and the destructor replays
 * that list, so the change to the process-wide environment lasts as long as the object.
 */
#pragma once

#include <boost/optional.hpp>

#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

// Sets or removes environment variables and restores their earlier state when it goes away.
class FrameworkScopedEnvironment
{
public:
    FrameworkScopedEnvironment() = default;
    FrameworkScopedEnvironment(const FrameworkScopedEnvironment&) = delete;
    FrameworkScopedEnvironment& operator=(const FrameworkScopedEnvironment&) = delete;

    ~FrameworkScopedEnvironment()
    {
        // Undone newest first. With A unset, Set to "1" and then to "2" saves none and "1"; going
        // backwards ends with A removed, while going forwards would leave it at "1".
        for (auto saved = saved_.rbegin(); saved != saved_.rend(); ++saved)
        {
            Apply(saved->first, saved->second);
        }
    }

    // An empty optional removes the variable.
    void Set(const std::string& name, const boost::optional<std::string>& value)
    {
        const char* previous = std::getenv(name.c_str());
        // Copied into a string before Apply runs, because setenv may overwrite or free what
        // getenv's pointer refers to.
        saved_.emplace_back(name, previous != nullptr ? boost::optional<std::string>(previous) : boost::none);
        Apply(name, value);
    }

private:
    static void Apply(const std::string& name, const boost::optional<std::string>& value)
    {
        if (value)
        {
            setenv(name.c_str(), value->c_str(), 1);
        }
        else
        {
            unsetenv(name.c_str());
        }
    }

    std::vector<std::pair<std::string, boost::optional<std::string>>> saved_;
};
