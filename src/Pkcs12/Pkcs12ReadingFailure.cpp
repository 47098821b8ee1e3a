/*
 * Converts a failed reading into an exception that carries the reading. An incomplete file gets a
 * plain CryptographicException; otherwise one code is queued in OpenSSL, a refusal or a parse
 * error, and the exception is built from that.
 */
#include "Pkcs12/Pkcs12ReadingFailure.h"

#include "Core/ErrorInfo.h"
#include "Crypto/CryptographicException.h"
#include "Crypto/FipsMode.h"
#include "Crypto/OpenSslError.h"

#include <boost/exception/exception.hpp>
#include <boost/system/error_code.hpp>

#include <openssl/err.h>
#include <openssl/pkcs12.h>

#include <cerrno>

namespace Torvex { namespace Pkcs12 {

void ThrowPkcs12ReadingFailure(const boost::shared_ptr<const Pkcs12Reading>& reading)
{
    const bool refused = reading->outcome == Pkcs12Reading::Outcome::NotCompliant &&
                         reading->decidingJudgement != Pkcs12Reading::NoJudgement;
    if (reading->incomplete)
    {
        throw Crypto::CryptographicException(TORVEX_THROW_LOCATION)
            << Core::TagErrorCode(boost::system::error_code(ENOENT, boost::system::generic_category()))
            << Core::TagOperatorReason(reading->reason) << TagPkcs12Reading(reading);
    }
    // Codes left by earlier calls would otherwise end up in the exception beside the one queued
    // next.
    ERR_clear_error();
    if (refused)
    {
        const Judgement& judgement = reading->listing[reading->decidingJudgement];
        Crypto::FipsMode::QueueRefusal(judgement.refusedNid, judgement.use);
    }
    else
    {
        ERR_raise(ERR_LIB_PKCS12, PKCS12_R_PARSE_ERROR);
    }
    try
    {
        Crypto::ThrowOpenSslError(TORVEX_THROW_LOCATION, reading->reason.c_str());
    }
    catch (boost::exception& error)
    {
        // ThrowOpenSslError throws by itself, so the reading is attached on the way out. Catching
        // by reference and rethrowing with a bare throw keeps the exception's own type.
        error << TagPkcs12Reading(reading);
        throw;
    }
}

}} // namespace Torvex::Pkcs12
