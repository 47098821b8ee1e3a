#include "Application/SystemErrorReporting.h"

namespace Torvex { namespace Application {

// The C library's abort writes no message and there are no system error boxes.
void QuietSystemErrorReports()
{
}

}} // namespace Torvex::Application
