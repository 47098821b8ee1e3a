#include "Crypto/ErrorCategoryOpenssl.h"

#include "Crypto/OpenSslManager.h"


#include <openssl/err.h>

#include <array>
#include <cstdint>

namespace Torvex { namespace Crypto {

namespace {

// The manager exists before main, before any OpenSSL call of ours.
const OpenSslManager& openSslManager = OpenSslManager::Instance();

} // namespace

// OpenSSL 3 loads its error strings on demand, so there is nothing to load or free here.
ErrorCategoryOpenssl::ErrorCategoryOpenssl() = default;

ErrorCategoryOpenssl::~ErrorCategoryOpenssl() = default;

const char* ErrorCategoryOpenssl::name() const noexcept
{
    return "openssl";
}

std::string ErrorCategoryOpenssl::message(int ev) const
{
    std::array<char, 256> buffer{};
    ERR_error_string_n(static_cast<unsigned long>(static_cast<std::uint32_t>(ev)), buffer.data(), buffer.size());
    return std::string(buffer.data());
}

boost::system::error_condition ErrorCategoryOpenssl::default_error_condition(int) const noexcept
{
    return boost::system::error_condition(boost::system::errc::invalid_argument, boost::system::generic_category());
}

}} // namespace Torvex::Crypto
