#pragma once

#include "Vorn/IVornTlsCertificateRegistryValues.h"

#include <string>

namespace Torvex { namespace Vorn {

// The settings under HKEY_LOCAL_MACHINE\Software\Torvex: "NUVCertFile", "NUVCertPass" and
// "NUVToolVer". No store, no key or no "NUVCertFile" leaves every output unchanged: the machine
// has no stored settings. A missing "NUVCertPass" or "NUVToolVer" leaves only that output
// unchanged. A store that exists but cannot be read or parsed throws RegistryException with the
// reason and the file; so does any of the three values that exists with another type than
// REG_SZ or REG_EXPAND_SZ (error 222, its reason naming the value and its type), leaving every
// output unchanged: the store is damaged.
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
