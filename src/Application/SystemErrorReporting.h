#pragma once

namespace Torvex { namespace Application {

// Leaves the reporting of a dying process to the crash handlers: on Windows the C run-time's
// abort writes no message of its own (where the run-time has that setting), and the system shows
// no critical-error or file-not-found boxes. Nothing to change on Linux.
void QuietSystemErrorReports();

}} // namespace Torvex::Application
