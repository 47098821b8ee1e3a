/*
 * Checks, as one table of paths and expected answers, whether WindowsDeviceName::Names takes a
 * path for a Windows device. Each row of the table becomes a test of its own: the fixture hands
 * the row to the single test body, which compares the answer with the row's flag. The paths are
 * plain strings, so no file or device is opened.
 */
#include "Core/WindowsDeviceName.h"

#include <gtest/gtest.h>

#include <string>

using Torvex::Core::WindowsDeviceName;

namespace {

struct NameCase
{
    // Becomes the end of the test's name, where GoogleTest accepts only letters, digits and
    // underscores, and no name twice in the table.
    const char* name;
    std::wstring path;
    bool device;
};

// Gives GoogleTest the row's own name in place of its index, so a failure reads
// "Names/WindowsDeviceNameTest.TellsDevicesFromFiles/Com1" and not ".../0".
std::string CaseName(const testing::TestParamInfo<NameCase>& info)
{
    return info.param.name;
}

class WindowsDeviceNameTest : public testing::TestWithParam<NameCase>
{
};

} // namespace

// Opening any of these on Windows reaches a device, not a file; the look-alikes are files.
TEST_P(WindowsDeviceNameTest, TellsDevicesFromFiles)
{
    EXPECT_EQ(GetParam().device, WindowsDeviceName::Names(GetParam().path));
}

// Many rows come in pairs that differ in one detail. "C:\certs\nul" is a device but
// "C:\nul\site.pfx" is a file, because the last part of the path decides. "COM1  .txt" is a device
// while " aux" is not: spaces after the name are ignored, a space before it counts. Behind "\\.\"
// a bare "C:" is the volume, while "C:\" and files below it are not devices.
INSTANTIATE_TEST_SUITE_P(
    Names, WindowsDeviceNameTest,
    testing::Values(NameCase{"Com1", L"COM1", true}, NameCase{"Aux", L"AUX", true}, NameCase{"Nul", L"nul", true},
                    NameCase{"Con", L"Con", true}, NameCase{"Prn", L"PRN", true}, NameCase{"Lpt9", L"lpt9", true},
                    NameCase{"Com0", L"COM0", true}, NameCase{"ComSuperscriptOne", L"COM\u00B9", true},
                    NameCase{"ConsoleInput", L"CONIN$", true}, NameCase{"ConsoleOutput", L"conout$", true},
                    NameCase{"WithExtension", L"aux.pfx", true}, NameCase{"WithTwoExtensions", L"NUL.tar.gz", true},
                    NameCase{"WithColon", L"COM1:", true}, NameCase{"TrailingSpaces", L"COM1  .txt", true},
                    NameCase{"InAFolder", L"C:\\certs\\nul", true}, NameCase{"ForwardSlashes", L"C:/certs/Aux.pfx", true},
                    NameCase{"AfterADrive", L"C:aux", true}, NameCase{"DeviceNamespace", L"\\\\.\\PhysicalDrive0", true},
                    NameCase{"DeviceNamespacePipe", L"\\\\.\\pipe\\quorvel", true},
                    NameCase{"PlainFile", L"C:\\certs\\site.pfx", false}, NameCase{"Com10", L"COM10", false},
                    NameCase{"ComLetter", L"COMA", false}, NameCase{"LongerName", L"auxiliary.pfx", false},
                    NameCase{"DeviceNameAsFolder", L"C:\\nul\\site.pfx", false}, NameCase{"Empty", L"", false},
                    NameCase{"LeadingSpace", L" aux", false}, NameCase{"LongPathPrefix", L"\\\\?\\C:\\certs\\a.pfx", false},
                    NameCase{"NameEndsWithCom", L"C:\\x\\telecom1.pfx", false},
                    NameCase{"LptSuperscriptTwo", L"LPT\u00B2", true}, NameCase{"ComSuperscriptThreeWithExtension", L"com\u00B3.pfx", true},
                    NameCase{"TrailingDot", L"COM1.", true}, NameCase{"TrailingSpacesOnly", L"AUX  ", true},
                    NameCase{"TrailingSpaceAndDot", L"C:\\certs\\nul .", true},
                    NameCase{"LongPathDevice", L"\\\\?\\C:\\certs\\COM\u00B9.pfx", true},
                    NameCase{"DeviceNamespaceFile", L"\\\\.\\C:\\certs\\a.pfx", false},
                    NameCase{"DeviceNamespaceFileForwardSlashes", L"//./c:/certs/a.pfx", false},
                    NameCase{"DeviceNamespaceUncFile", L"\\\\.\\UNC\\server\\share\\a.pfx", false},
                    NameCase{"DeviceNamespaceRoot", L"\\\\.\\C:\\", false},
                    NameCase{"DeviceNamespaceDeviceInFolder", L"\\\\.\\C:\\certs\\Nul.pfx", true},
                    NameCase{"DeviceNamespaceVolume", L"\\\\.\\C:", true},
                    NameCase{"DeviceNamespaceDriveWithoutSeparator", L"\\\\.\\C:aux", true},
                    NameCase{"DeviceNamespacePort", L"\\\\.\\COM1", true}),
    CaseName);
