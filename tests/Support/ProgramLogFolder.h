#pragma once

#include <boost/filesystem/path.hpp>

#include <string>

namespace Torvex { namespace Test {

// This test program's file name as the system reports it: `stem`, with ".exe" on Windows.
std::string ProgramFileName(const std::string& stem);

// The per-user log folder that the program's own logging set-up chooses for the test program
// `stem`. Where the platform lets a test move the per-user folders (the XDG variables on Linux)
// they are moved below `root` first; call it before anything asks for a folder. On Windows the
// folder is the user's real one, shared by every run of the program, including runs at the same
// time: read a log of the test's own instead (LoggingService::Configure).
boost::filesystem::path PrepareProgramLogFolder(const boost::filesystem::path& root, const std::string& stem);

}} // namespace Torvex::Test
