#include "Utility/StandardDescriptors.h"

namespace Torvex { namespace Utility {

void StandardDescriptors::EnsureOpen()
{
    // Windows hands out no handle in place of a missing standard one: a console program without
    // standard streams writes nowhere, never into a file it opened.
}

}} // namespace Torvex::Utility
