// Reads PKCS#10 signing requests from hostile DER.

#include "FuzzSupport.h"

#include "Core/BaseException.h"
#include "Crypto/IX509CertificateSigningRequest.h"
#include "Crypto/IX509Key.h"
#include "Pkcs12/X509CertificateFactoryOpenSsl.h"

#include <openssl/err.h>

#include <cstddef>
#include <cstdint>
#include <cstring>

using namespace Torvex;
using namespace Torvex::Core;
using namespace Torvex::Crypto;
using namespace Torvex::Pkcs12;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    try
    {
        const auto request = X509CertificateFactoryOpenSsl().MakeSigningRequestFromDer(ConstBufferDescriptor{data, size});
        Fuzz::Require(request != nullptr, "a request read without an error is empty");
        // The input itself is not compared, only this encoding with the one made after reading it
        // back, so input that encodes differently the first time passes as long as the second pass
        // is stable.
        const SimpleBuffer der = request->GetAsDerImpl();
        const auto again = X509CertificateFactoryOpenSsl().MakeSigningRequestFromDer(ConstBufferDescriptor{der.Data(), der.Size()});
        const SimpleBuffer derAgain = again->GetAsDerImpl();
        // Sizes are compared first, so memcmp never runs past the end of the shorter buffer.
        Fuzz::Require(der.Size() == derAgain.Size() && std::memcmp(der.Data(), derAgain.Data(), der.Size()) == 0,
                      "a request's DER changes when read again");
        static_cast<void>(request->GetPublicKey()->GetAsPublicKeyDerImpl());
    }
    catch (const Core::BaseException&)
    {
        // Every refusal of bad input is one of ours.
    }
    // OpenSSL's error queue belongs to the thread and outlives the call, so errors left by one
    // input would still be there for the next.
    ERR_clear_error();
    return 0;
}
