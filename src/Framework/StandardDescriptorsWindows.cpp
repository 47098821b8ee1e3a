#include "Framework/StandardDescriptors.h"

namespace Torvex { namespace Framework {

void StandardDescriptors::EnsureOpen()
{
    // Windows hands out no handle in place of a missing standard one: a console program without
    // standard streams writes nowhere, never into a file it opened.
}

void StandardDescriptors::IgnoreWriteSignals()
{
    // A write to a pipe without a reader or past a size limit fails with an error here; there
    // is no signal.
}

}} // namespace Torvex::Framework
