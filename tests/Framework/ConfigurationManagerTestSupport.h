#pragma once

#include <boost/filesystem/path.hpp>

namespace ConfigurationManagerTestSupport {

// The C library's errno value for a folder opened as a file.
int FolderOpenedAsFileError();

// The file read when TORVEX_CONFIG names none, worked out here apart from the code under test.
boost::filesystem::path BuiltInConfigurationFile();

} // namespace ConfigurationManagerTestSupport
