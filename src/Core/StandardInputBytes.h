#pragma once

#include "Core/IByteSource.h"

namespace Torvex { namespace Core {

// The process's standard input as the system gives it: exact bytes, no text-mode translation and
// no buffering ahead, so a second reader finds the stream where this one left it.
class StandardInputBytes : public IByteSource
{
public:
    Result Next(char& byte, boost::system::error_code& error) override;
};

}} // namespace Torvex::Core
