/*
 * Supplies the Windows stack trace generator: Create returns a new heap object, and Generate a
 * trace with no frames added.
 */
#include "Utility/StackTraceGeneratorWindows.h"

#include "Utility/StackTraceWindows.h"

#include <boost/make_shared.hpp>

namespace Torvex { namespace Utility {

StackTraceGenerator* StackTraceGeneratorCreator::Create()
{
    return new StackTraceGeneratorWindows();
}

boost::shared_ptr<IStackTrace> StackTraceGeneratorWindows::Generate()
{
    return boost::make_shared<StackTraceWindows>();
}

}} // namespace Torvex::Utility
