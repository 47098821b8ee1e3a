// Opens PKCS#12 containers from hostile bytes, as /validate does. Built twice: with FIPS mode off
// and with it switched on (QUORVEL_FUZZ_FIPS_MODE), which walks the container its own way.
//
// Input: one byte with the password's length, the password (UTF-8), then the container's DER.

#include "FuzzInput.h"
#include "FuzzSupport.h"

#include "Core/BaseException.h"
#include "Crypto/FipsMode.h"
#include "Crypto/IX509Certificate.h"
#include "Pkcs12/IX509CertificateAndPrivateKey.h"
#include "Crypto/IX509Key.h"
#include "Pkcs12/X509CertificateFactoryOpenSsl.h"
#include "Core/StringConversion.h"

#include <openssl/err.h>

#include <cstddef>
#include <cstdint>

using namespace Torvex;
using namespace Torvex::Core;
using namespace Torvex::Crypto;
using namespace Torvex::Pkcs12;

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
#if QUORVEL_FUZZ_FIPS_MODE
    Fuzz::Require(FipsMode::Enable(), "FIPS mode does not switch on");
#endif
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    Fuzz::FuzzInput input(data, size);
    const std::wstring password = Utf8ToWide(input.TakeShortString());
    const ConstBufferDescriptor der{input.Data(), input.Size()};
    try
    {
        const auto opened = X509CertificateFactoryOpenSsl().MakeCertificateAndPrivateKeyFromDer(der, password);
        const auto certificate = opened->GetCertificate();
        Fuzz::Require(certificate != nullptr && opened->GetPrivateKey() != nullptr, "an opened container lacks a part");
        static_cast<void>(certificate->GetSubjectCommonName());
        static_cast<void>(certificate->GetIssuerCommonName());
        Fuzz::Require(certificate->GetAsDerImpl().Size() != 0, "an opened certificate has no DER");
        for (const auto& link : certificate->GetChain())
        {
            Fuzz::Require(link != nullptr, "an empty chain entry");
            static_cast<void>(link->GetSubjectCommonName());
        }
        static_cast<void>(opened->GetPrivateKey()->GetAsPublicKeyDerImpl());
    }
    catch (const Core::BaseException&)
    {
        // Every refusal of bad input is one of ours.
    }
    ERR_clear_error();
    return 0;
}
