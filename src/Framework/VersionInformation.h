#pragma once

#include "Core/Singleton.h"

#include <cstdint>
#include <string>

namespace Torvex { namespace Application {

// The program's version, fixed when it is built.
class VersionInformation
    : public Core::Singleton<VersionInformation, Core::CreationPolicyNew<VersionInformation>,
                                Core::LifetimePolicyAtExit<VersionInformation>>
{
public:
    VersionInformation() = default;
    ~VersionInformation() override = default;

    std::uint32_t GetMajor() const;
    std::uint32_t GetMinor() const;
    std::uint32_t GetBuild() const;
    std::uint32_t GetRevision() const;

    // "major.minor.build.revision" in plain decimal.
    std::string ToString() const;
};

}} // namespace Torvex::Application
