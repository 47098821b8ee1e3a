#pragma once

#include "Registry/Hive.h"
#include "Registry/RegistryFileEditor.h"
#include "Core/WipedString.h"

#include <boost/filesystem/path.hpp>

#include <ostream>
#include <string>

namespace Torvex { namespace Vorn {

// What the settings-writing command does differently per platform: where the settings and the
// protection key live, and how the password is read.
namespace VornStorePlatform {

// False with the problem when the store cannot take the settings or when others could change the
// store or the machine key; checked before anything is made.
bool CheckStore(std::string& problem);

// False with the problem when the store could not hold the file's path unchanged.
bool CheckStorablePath(const boost::filesystem::path& file, std::string& problem);

// Makes what protection needs before the first use (the machine key file where one exists),
// saying so on `output` when something was created.
void PrepareProtection(std::ostream& output);

// Writes REG_SZ values under the key below the hive, keeping the key's other values.
void SetStringValues(Registry::Hive hive, const std::wstring& keyPath,
                     const Registry::RegistryFileEditor::StringValues& values);

// The file that a UTF-8 text names: a command-line argument or a stored setting.
boost::filesystem::path PathFromUtf8(const std::string& text);

// The certificate file's name as stored in the settings.
std::wstring StoredFileName(const boost::filesystem::path& file);

// Where the settings were written, for the closing message.
std::string DescribeStore();

// The usage lines about the environment, the help lines about the files and the help's example.
const char* UsageEnvironment();
std::string HelpFiles();
const char* HelpExample();

} // namespace VornStorePlatform

}} // namespace Torvex::Vorn
