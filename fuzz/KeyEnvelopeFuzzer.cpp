// Opens hostile key envelopes with a fixed RSA private key (envelope-key.pem in the data folder,
// made by make-seeds.sh together with envelopes sealed for it).

#include "FuzzSupport.h"

#include "Core/BaseException.h"
#include "Crypto/OpenSslPointer.h"
#include "Crypto/X509KeyOpenSsl.h"

#include <boost/make_shared.hpp>

#include <openssl/bio.h>
#include <openssl/err.h>
#include <openssl/pem.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <utility>

using namespace Torvex;
using namespace Torvex::Core;
using namespace Torvex::Crypto;

namespace {

boost::shared_ptr<X509KeyOpenSsl> envelopeKey;

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    const std::string pem = Fuzz::ReadDataFile(Fuzz::DataFolder() / "envelope-key.pem");
    const detail::OpenSslBioPointer source(BIO_new_mem_buf(pem.data(), static_cast<int>(pem.size())));
    detail::OpenSslEvpPKeyPointer key(PEM_read_bio_PrivateKey(source.get(), nullptr, nullptr, nullptr));
    Fuzz::Require(key != nullptr, "envelope-key.pem holds no private key");
    envelopeKey = boost::make_shared<X509KeyOpenSsl>(std::move(key));
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    try
    {
        const SimpleBuffer plain = envelopeKey->DecryptImpl(ConstBufferDescriptor{data, size});
        // Counter mode: exactly as many plain bytes as cipher bytes after the header.
        Fuzz::Require(size >= 4, "an envelope shorter than its length field opened");
        const std::size_t sealedKeyLength =
            (std::size_t{data[0]} << 24) | (std::size_t{data[1]} << 16) | (std::size_t{data[2]} << 8) | data[3];
        Fuzz::Require(size >= 4 + sealedKeyLength + 16 && plain.Size() == size - 4 - sealedKeyLength - 16,
                      "an opened envelope's length does not match its header");
    }
    catch (const Core::BaseException&)
    {
        // Every refusal of bad input is one of ours.
    }
    ERR_clear_error();
    return 0;
}
