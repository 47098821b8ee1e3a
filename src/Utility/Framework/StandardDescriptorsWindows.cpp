#include "Utility/Framework/StandardDescriptors.h"

namespace Torvex { namespace Utility {

void StandardDescriptors::EnsureOpen()
{
    // Windows hands out no handle in place of a missing standard one: a console program without
    // standard streams writes nowhere, never into a file it opened.
}

void StandardDescriptors::IgnoreBrokenPipe()
{
    // A write to a pipe without a reader fails with an error here; there is no signal.
}

}} // namespace Torvex::Utility
