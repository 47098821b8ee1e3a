// Reads X.509 certificates from hostile bytes. Built twice: DER input, and PEM text
// (QUORVEL_FUZZ_PEM).

#include "FuzzSupport.h"

#include "Core/BaseException.h"
#include "Crypto/IX509Certificate.h"
#include "Crypto/IX509Key.h"
#include "Pkcs12/X509CertificateFactoryOpenSsl.h"

#include <openssl/err.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

using namespace Torvex;
using namespace Torvex::Core;
using namespace Torvex::Crypto;
using namespace Torvex::Pkcs12;

namespace {

// The input format is fixed at build time, so each of the two fuzzer binaries exercises one
// reader. The PEM reader gets a copy of the input as a string, the DER reader a view of it.
boost::shared_ptr<IX509Certificate> Read(const std::uint8_t* data, std::size_t size)
{
#if QUORVEL_FUZZ_PEM
    return X509CertificateFactoryOpenSsl().MakeCertificateFromPem(std::string(reinterpret_cast<const char*>(data), size));
#else
    return X509CertificateFactoryOpenSsl().MakeCertificateFromDer(ConstBufferDescriptor{data, size});
#endif
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    try
    {
        // A refusal throws and ends in the catch below. A failed Require aborts the process
        // instead of throwing, so the catch can't hide a broken promise, and exceptions of other
        // types escape to the fuzzer.
        const auto certificate = Read(data, size);
        Fuzz::Require(certificate != nullptr, "a certificate read without an error is empty");
        static_cast<void>(certificate->GetSubjectCommonName());
        static_cast<void>(certificate->GetIssuerCommonName());
        // From here on the check works on DER in both builds, so a certificate that came as PEM
        // also goes through the DER reader.
        const SimpleBuffer der = certificate->GetAsDerImpl();
        // The encoding read back must read again as the same certificate.
        const auto again = X509CertificateFactoryOpenSsl().MakeCertificateFromDer(ConstBufferDescriptor{der.Data(), der.Size()});
        const SimpleBuffer derAgain = again->GetAsDerImpl();
        Fuzz::Require(der.Size() == derAgain.Size() && std::memcmp(der.Data(), derAgain.Data(), der.Size()) == 0,
                      "a certificate's DER changes when read again");
        const auto key = certificate->GetPublicKey();
        static_cast<void>(key->GetAsPublicKeyDerImpl());
    }
    catch (const Core::BaseException&)
    {
        // Every refusal of bad input is one of ours.
    }
    // OpenSSL's error queue belongs to the thread and outlives the call, so it is emptied after
    // accepted and refused inputs alike, before the next one.
    ERR_clear_error();
    return 0;
}
