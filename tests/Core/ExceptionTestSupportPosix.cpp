#include "Core/ExceptionTestSupport.h"

#include <cerrno>

namespace ExceptionTestSupport {

// The system category holds errno values, rendered with the C library's texts.
std::vector<SystemErrorCase> SystemErrorCases()
{
    return {
        {ENOENT, "No such file or directory (system:2)"},
        {EWOULDBLOCK, "Resource temporarily unavailable (system:11)"},
    };
}

} // namespace ExceptionTestSupport
