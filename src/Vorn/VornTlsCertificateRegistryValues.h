#pragma once

#include "Vorn/IVornTlsCertificateRegistryValues.h"

#include <string>

namespace Torvex { namespace Vorn {

// The settings under HKEY_LOCAL_MACHINE\Software\Torvex: "NUVCertFile", "NUVCertPass" and
// "NUVToolVer". Registry failures are not reported: a missing key or value leaves every output
// unchanged; a value that is not a string leaves it and the outputs after it unchanged.
class VornTlsCertificateRegistryValues : public IVornTlsCertificateRegistryValues
{
public:
    static const wchar_t* const KeyPath;
    static const wchar_t* const CertificateFileName;
    static const wchar_t* const PasswordName;
    static const wchar_t* const ToolVersionName;

    void ReadValues(std::wstring& certificateFile, std::wstring& password, std::wstring& toolVersion) override;
};

}} // namespace Torvex::Vorn
