#pragma once

#include "Utility/StackTraceGenerator.h"

namespace Torvex { namespace Utility {

// The Windows generator does not capture frames yet: every trace it makes is empty and says so
// in its text (StackTraceWindows::NotCapturedText).
class StackTraceGeneratorWindows : public StackTraceGenerator
{
public:
    boost::shared_ptr<IStackTrace> Generate() override;
};

}} // namespace Torvex::Utility
