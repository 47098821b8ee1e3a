#pragma once

namespace Torvex { namespace Pkcs12 {

// The HMAC identifiers of PBKDF2's PRF and of PBMAC1's MAC, with the digest each stands for: the
// one list of them. OpenSSL 3.0's own list lacks the SHA-3 ones (RFC 9579 names them, OpenSSL 3.5
// and its FIPS provider take them); RegisterWithOpenSsl adds what it lacks, so that OpenSSL's
// PBES2 decrypts with them too.
class HmacDigestTable
{
public:
    // The digest of an HMAC identifier (hmacWithSHA256 -> SHA256); NID_undef for any other.
    static int DigestOf(int hmacNid);
    // The HMAC identifier of a digest; NID_undef when it has none.
    static int HmacOf(int digestNid);
    // Once a process; safe to call from any thread.
    static void RegisterWithOpenSsl();
};

}} // namespace Torvex::Pkcs12
