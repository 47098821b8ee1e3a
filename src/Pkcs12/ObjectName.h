#pragma once

#include <openssl/asn1.h>

#include <string>

namespace Torvex { namespace Pkcs12 {

// An identifier as OpenSSL's short name, else as its dotted number; `absent` for none. Names
// come from OpenSSL's table and numbers are digits and dots, so the text is safe to print.
std::string ObjectName(const ASN1_OBJECT* object, const char* absent);

}} // namespace Torvex::Pkcs12
