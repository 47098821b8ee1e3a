#pragma once

#include <boost/filesystem/path.hpp>

#include <string>

namespace Torvex { namespace Test {

// This test program's file name as the system reports it: `stem`, with ".exe" on Windows.
std::string ProgramFileName(const std::string& stem);

// The per-user log folder that the program's own logging set-up chooses for the test program
// `stem`, emptied so that only this run's entries are found there. Where the platform lets a
// test move the per-user folders (the XDG variables on Linux) they are moved below `root` first;
// call it before anything asks for a folder.
boost::filesystem::path PrepareProgramLogFolder(const boost::filesystem::path& root, const std::string& stem);

}} // namespace Torvex::Test
