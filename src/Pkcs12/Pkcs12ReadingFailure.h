#pragma once

#include "Pkcs12/Pkcs12Reading.h"

#include <boost/exception/error_info.hpp>
#include <boost/shared_ptr.hpp>

namespace Torvex { namespace Pkcs12 {

// How a container was read, on the exception of a failed open: the answer, its reason and the
// listing, without the contents.
using TagPkcs12Reading = boost::error_info<struct TagPkcs12ReadingTag, boost::shared_ptr<const Pkcs12Reading>>;

// Throws the exception of a reading that did not give what its caller needs: an
// OpenSslCryptographicException whose codes hold a FIPS refusal exactly when the reading is not
// compliant, with the reading (TagPkcs12Reading) and its reason (TagOperatorReason). A file that
// opened but lacks its key or its certificate (Pkcs12Reading::incomplete) is a
// CryptographicException, generic 2, with the same.
[[noreturn]] void ThrowPkcs12ReadingFailure(const boost::shared_ptr<const Pkcs12Reading>& reading);

}} // namespace Torvex::Pkcs12
