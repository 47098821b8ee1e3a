/*
 * Records a variable's value before each change and plays the records back on Restore or
 * destruction.
 */
#include "Support/ScopedEnvironment.h"

#include "Support/SetEnvironment.h"

#include <cstdlib>

namespace Torvex { namespace Test {

namespace {

void Apply(const std::string& name, const boost::optional<std::string>& value)
{
    SetEnvironment(name, value);
}

} // namespace

ScopedEnvironment::~ScopedEnvironment()
{
    Restore();
}

void ScopedEnvironment::Set(const std::string& name, const boost::optional<std::string>& value)
{
    const char* previous = std::getenv(name.c_str());
    // Copied before the change, which may invalidate the pointer from getenv.
    saved_.emplace_back(name, previous != nullptr ? boost::optional<std::string>(previous) : boost::none);
    Apply(name, value);
}

void ScopedEnvironment::Restore()
{
    // Newest first: after old, "1", "2" the records are old and "1", so the last one applied is
    // old.
    for (auto saved = saved_.rbegin(); saved != saved_.rend(); ++saved)
    {
        Apply(saved->first, saved->second);
    }
    // Keeps the destructor from restoring a second time.
    saved_.clear();
}

}} // namespace Torvex::Test
