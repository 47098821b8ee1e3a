#pragma once

#include "Core/IStackTrace.h"
#include "Core/Singleton.h"

#include <boost/shared_ptr.hpp>

namespace Torvex { namespace Core {

class StackTraceGenerator;

// Makes the platform's generator.
struct StackTraceGeneratorCreator
{
    static StackTraceGenerator* Create();
};

// Captures the calling thread's stack as module-and-offset frames, without symbol look-ups.
class StackTraceGenerator
    : public Singleton<StackTraceGenerator, StackTraceGeneratorCreator, LifetimePolicyAtExit<StackTraceGenerator>>
{
public:
    ~StackTraceGenerator() override = default;

    // Trace of the calling thread; the first frame is the caller of Generate.
    virtual boost::shared_ptr<IStackTrace> Generate() = 0;
};

}} // namespace Torvex::Core
