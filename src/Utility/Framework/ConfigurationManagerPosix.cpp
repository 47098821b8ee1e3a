/*
 * Supplies the POSIX settings path, an absolute one, so the working directory plays no part.
 */
#include "Utility/Framework/ConfigurationManager.h"

namespace Torvex { namespace Utility {

boost::filesystem::path ConfigurationManager::BuiltInFile()
{
    return boost::filesystem::path("/etc/torvex/torvex.conf");
}

}} // namespace Torvex::Utility
