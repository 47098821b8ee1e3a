#pragma once

#include "Crypto/OpenSslPointer.h"
#include "Core/SimpleBuffer.h"

namespace Torvex { namespace Crypto { namespace detail {

// A read-only memory source over the caller's bytes, which must outlive it; NULL when OpenSSL
// could not create it (the reason is queued). The library takes lengths as int: 2^31 bytes or
// more throw CryptographicException, generic 22, before anything is read.
OpenSslBioPointer MakeMemorySource(Core::ConstBufferDescriptor bytes);
// A decoder that reached the end of a memory source without reading anything fails without
// queuing a reason; this queues "not enough data" then, so that the failure carries a code.
void QueueNotEnoughDataIfNoError();
// An empty memory sink; NULL when OpenSSL could not create it.
OpenSslBioPointer MakeMemorySink();
// A copy of everything written into a memory sink.
Core::SimpleBuffer CopyMemorySink(BIO* sink);

}}} // namespace Torvex::Crypto::detail
