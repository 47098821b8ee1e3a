#pragma once

namespace ConfigurationManagerTestSupport {

// The C library's errno value for a folder opened as a file.
int FolderOpenedAsFileError();

} // namespace ConfigurationManagerTestSupport
