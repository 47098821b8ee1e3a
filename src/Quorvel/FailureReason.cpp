#include "Quorvel/FailureReason.h"

#include "Utility/BaseException.h"
#include "Utility/CommandLinePath.h"
#include "Utility/ErrorInfo.h"
#include "Utility/FilesystemException.h"
#include "Utility/OutsideText.h"
#include "Utility/Security/FipsAlgorithmUse.h"
#include "Utility/Security/FipsMode.h"
#include "Utility/Security/OpenSslCryptographicException.h"

#include <boost/exception/get_error_info.hpp>

#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/objects.h>
#include <openssl/pkcs12.h>

#include <algorithm>
#include <iterator>
#include <vector>

namespace Torvex {

namespace {

using Utility::Security::FipsMode;

// EVP reasons with which the FIPS policy reports an algorithm that it does not know at all.
constexpr int UnsupportedAlgorithmReasons[] = {
    EVP_R_UNSUPPORTED_ALGORITHM, EVP_R_UNSUPPORTED_CIPHER, EVP_R_UNSUPPORTED_KEY_DERIVATION_FUNCTION,
    EVP_R_UNSUPPORTED_PRF, EVP_R_UNKNOWN_PBE_ALGORITHM, EVP_R_UNSUPPORTED_PRIVATE_KEY_ALGORITHM,
};

bool Is(unsigned long code, int library, int reason)
{
    return code != 0 && !ERR_SYSTEM_ERROR(code) && ERR_GET_LIB(code) == library && ERR_GET_REASON(code) == reason;
}

// The most telling of the codes, in the order in which an operator can act on them: a refusal
// first (the file must be re-exported), then a missing MAC or an unknown algorithm, then a MAC
// that does not verify (the password), then whatever OpenSSL said last.
std::string DescribeOpenSslCodes(const std::vector<unsigned long>& codes, const std::vector<std::string>& data)
{
    for (const unsigned long code : codes)
    {
        if (FipsMode::IsRefusal(code))
        {
            return "FIPS mode refuses " + FipsMode::GetRefusedAlgorithmName(code) + " (" +
                   Utility::Security::GetFipsAlgorithmUseText(
                       static_cast<Utility::Security::FipsAlgorithmUse>(FipsMode::GetRefusedUse(code))) +
                   "); see -explain";
        }
    }
    for (std::size_t i = 0; i < codes.size(); ++i)
    {
        const unsigned long code = codes[i];
        if (FipsMode::IsUnopenable(code))
        {
            const char* reason = ERR_reason_error_string(code);
            const std::string text = reason != nullptr ? reason : "cannot be opened in FIPS mode";
            return i < data.size() && !data[i].empty() ? text + ": " + data[i] : text;
        }
        if (Is(code, ERR_LIB_PKCS12, PKCS12_R_MAC_ABSENT))
        {
            return "has no MAC (integrity check), so it cannot be validated";
        }
        // Checked before the password: a MAC whose digest is not known was never computed.
        if (Is(code, ERR_LIB_PKCS12, PKCS12_R_UNKNOWN_DIGEST_ALGORITHM))
        {
            const std::string prefix = "algorithm: ";
            const std::string& text = i < data.size() ? data[i] : std::string();
            const std::string name = text.compare(0, prefix.size(), prefix) == 0 ? text.substr(prefix.size()) : text;
            return "uses a MAC digest that FIPS mode does not know" + (name.empty() ? std::string() : " (" + name + ")") +
                   "; see -explain";
        }
        const bool unsupported = std::any_of(std::begin(UnsupportedAlgorithmReasons),
                                             std::end(UnsupportedAlgorithmReasons),
                                             [code](int reason) { return Is(code, ERR_LIB_EVP, reason); });
        if (unsupported)
        {
            return "uses an algorithm that FIPS mode does not know; see -explain";
        }
    }
    for (const unsigned long code : codes)
    {
        if (Is(code, ERR_LIB_PKCS12, PKCS12_R_MAC_VERIFY_FAILURE))
        {
            return "wrong password, or the file is damaged (integrity check failed)";
        }
    }
    if (!codes.empty() && codes.front() != 0)
    {
        const char* reason = ERR_reason_error_string(codes.front());
        return std::string("cannot be opened as a PKCS#12 file") + (reason != nullptr ? ": " : "") +
               (reason != nullptr ? reason : "");
    }
    return "cannot be opened as a PKCS#12 file";
}

// The message and the error code of an exception of ours, as far as it carries them.
std::string DescribeInfos(const boost::exception& error)
{
    std::string text;
    if (const std::string* message = boost::get_error_info<Utility::TagErrorMessage>(error))
    {
        text = *message;
    }
    if (const boost::system::error_code* code = boost::get_error_info<Core::TagErrorCode>(error))
    {
        text += text.empty() ? code->message() : " (" + code->message() + ")";
    }
    return text;
}

} // namespace

FailureReason::FailureReason(std::string file, std::string text) : file_(std::move(file)), text_(std::move(text)) {}

FailureReason FailureReason::FromException(const std::exception& error, const std::string& file)
{
    const auto* tagged = dynamic_cast<const boost::exception*>(&error);
    if (tagged == nullptr)
    {
        // Not one of ours: memory and the like.
        return FailureReason(file, std::string("unexpected failure: ") + error.what());
    }
    const boost::filesystem::path* path = boost::get_error_info<Utility::TagErrorPath>(*tagged);
    const std::string where = path != nullptr ? Utility::CommandLinePath::Text(*path) : file;
    if (const std::string* reason = boost::get_error_info<Utility::TagOperatorReason>(*tagged))
    {
        return FailureReason(where, *reason);
    }
    if (const auto* openSsl = dynamic_cast<const Utility::OpenSslCryptographicException*>(&error))
    {
        const std::size_t count = static_cast<std::size_t>(
            std::min<std::uint64_t>(openSsl->errorCodeCount, openSsl->errorCodes.size()));
        return FailureReason(
            where, DescribeOpenSslCodes(
                       std::vector<unsigned long>(openSsl->errorCodes.begin(),
                                                  openSsl->errorCodes.begin() + static_cast<std::ptrdiff_t>(count)),
                       std::vector<std::string>(openSsl->errorData.begin(),
                                                openSsl->errorData.begin() + static_cast<std::ptrdiff_t>(count))));
    }
    const std::string infos = DescribeInfos(*tagged);
    if (dynamic_cast<const Utility::FilesystemException*>(&error) != nullptr)
    {
        return FailureReason(where, "cannot read" + (infos.empty() ? std::string() : ": " + infos));
    }
    return FailureReason(where, infos.empty() ? std::string("unexpected failure") : infos);
}

bool FailureReason::Empty() const
{
    return text_.empty();
}

const std::string& FailureReason::File() const
{
    return file_;
}

const std::string& FailureReason::Text() const
{
    return text_;
}

std::string FailureReason::Line(const std::string& program) const
{
    std::string line = program + ": ";
    if (!file_.empty())
    {
        line += Utility::OutsideText::ForConsole(file_) + ": ";
    }
    return line + Utility::OutsideText::ForConsole(text_) + "\n";
}

} // namespace Torvex
