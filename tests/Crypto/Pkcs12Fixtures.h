#pragma once

#include "Crypto/OpenSslPointer.h"
#include "Core/SimpleBuffer.h"

#include <boost/filesystem/path.hpp>

#include <openssl/evp.h>
#include <openssl/x509.h>

#include <cstdint>
#include <string>
#include <vector>

// Builders for PKCS#12 test containers, made with the OpenSSL API or the openssl command line.
namespace Pkcs12Fixtures {

using Bytes = std::vector<std::uint8_t>;
using Torvex::Crypto::detail::OpenSslEvpPKeyPointer;
using Torvex::Crypto::detail::OpenSslX509Pointer;

// How a bag or a part of a container is protected.
struct Protection
{
    // -1: not encrypted; a PKCS#12 or PKCS#5 v1.5 PBE NID; NID_pbes2 with cipher and prf.
    int scheme;
    int cipher;
    // The PBKDF2 PRF; NID_id_scrypt for scrypt in place of PBKDF2.
    int prf;
    // NID_undef, or the identifier written in place of the scheme (for PBES2: of the cipher) once
    // the bytes are encrypted: for algorithms that this OpenSSL does not have.
    int writtenAs = NID_undef;
    // The iteration count the key is derived with.
    int iterations = 2048;
    // When not 0, the count written in place of `iterations` once the bytes are encrypted (any
    // 64-bit value, 0 and negative ones too, through WrittenIterations): for counts too large to
    // derive with, or that are no count.
    long long writtenIterations = 0;
    bool rewriteIterations = false;
    // PBES2's salt length in bytes; 0 for OpenSSL's default.
    int saltLength = 0;
};

Protection Pbe(int scheme);
Protection Pbes2(int cipher, int prf = NID_hmacWithSHA256);
Protection NotEncrypted();
Protection WrittenAs(Protection protection, int writtenAs);
Protection WithIterations(Protection protection, int iterations);
Protection WrittenIterations(Protection protection, long long writtenIterations);
Protection WithSaltLength(Protection protection, int saltLength);

// The contents and protection of one container.
struct ContainerLayout
{
    Protection key = NotEncrypted();
    Protection certificates = NotEncrypted();
    // NID_undef: no MAC. NID_pbmac1: a SHA-256 MAC whose algorithm is then marked as PBMAC1.
    int macDigest = NID_sha256;
    // NID_undef, or the identifier written as the MAC's digest algorithm in place of macDigest's.
    int macWrittenAs = NID_undef;
    int macIterations = 2048;
    // As Protection's: the MAC's count written in place of macIterations when set.
    bool rewriteMacIterations = false;
    long long macWrittenIterations = 0;
    bool withKey = true;
    bool withCertificate = true;
    // The issuer's certificate as a second certificate.
    bool withIssuer = false;
    // A second, unrelated key after the first one, with its own protection.
    bool withSecondKey = false;
    Protection secondKey = NotEncrypted();
    // The part holding the keys comes before the part holding the certificates.
    bool keyPartFirst = false;
    // How the part holding the keys is encrypted, besides each key bag's own protection.
    Protection keyPart = NotEncrypted();
    // The password exactly as OpenSSL receives it (UTF-8); NULL for none.
    const char* password = "";
    // The password as OpenSSL 1.0.2 used it: the MAC and the PKCS#12 PBE schemes get the legacy
    // form (see LegacyPasswordForm), PBKDF2 and the PKCS#5 v1.5 schemes the bytes as they are.
    bool legacyPasswordForm = false;
};

// Keys and certificates made once per process: an issuer, a leaf signed by it and an unrelated
// second key with its own certificate.
class Identity
{
public:
    static const Identity& Shared();

    EVP_PKEY* LeafKey() const { return leafKey.get(); }
    X509* Leaf() const { return leaf.get(); }
    EVP_PKEY* IssuerKey() const { return issuerKey.get(); }
    X509* Issuer() const { return issuer.get(); }
    EVP_PKEY* SecondKey() const { return secondKey.get(); }
    // The second key's certificate, signed by the issuer.
    X509* SecondCertificate() const { return secondCertificate.get(); }

private:
    Identity();

    OpenSslEvpPKeyPointer issuerKey;
    OpenSslX509Pointer issuer;
    OpenSslEvpPKeyPointer leafKey;
    OpenSslX509Pointer leaf;
    OpenSslEvpPKeyPointer secondKey;
    OpenSslX509Pointer secondCertificate;
};

// A DER container built part by part with the OpenSSL API.
Bytes BuildContainer(const ContainerLayout& layout);

// The container's DER; throws when OpenSSL cannot encode it.
Bytes Encode(const PKCS12* container);

// The same container in BER: the outer structures with indefinite lengths and the authenticated
// safe's OCTET STRING split into constructed chunks.
Bytes ToBerConstructed(const Bytes& der);

// The same container as PEM text.
Bytes ToPem(const Bytes& der);

// The password form that OpenSSL versions before 1.1.0 used for text outside ASCII: each UTF-8
// byte widened on its own, given as the UTF-8 text that yields that BMPString.
std::string LegacyPasswordForm(const std::string& utf8);

// Writes the identity's leaf key, leaf and issuer certificates as PEM files into the folder.
void WriteIdentityPem(const boost::filesystem::path& folder);

Torvex::Core::ConstBufferDescriptor View(const Bytes& bytes);

// Algorithm identifiers as OpenSSL writes them, with a random salt of `saltLength` bytes.
using Torvex::Crypto::detail::OpenSslAlgorithmPointer;
OpenSslAlgorithmPointer PbeIdentifier(int scheme, int iterations, int saltLength);
OpenSslAlgorithmPointer Pbes2Identifier(int cipher, int prf, int iterations, int saltLength);
OpenSslAlgorithmPointer ScryptIdentifier(int cipher, int saltLength, std::uint64_t n, std::uint64_t r, std::uint64_t p);
// The identifier with its nid and no parameters.
OpenSslAlgorithmPointer BareIdentifier(int nid);
// A PBES2 identifier whose cipher is written as `cipher` (which this OpenSSL may lack).
OpenSslAlgorithmPointer Relabelled(OpenSslAlgorithmPointer pbes2, int cipher);
// The identifier with its iteration count (PBE or PBES2 with PBKDF2) replaced by `decimal`, of any
// size and sign.
OpenSslAlgorithmPointer WithDeclaredCount(OpenSslAlgorithmPointer algorithm, const char* decimal);
// Replaces `count` in place by `decimal`.
void SetCount(ASN1_INTEGER* count, const char* decimal);

} // namespace Pkcs12Fixtures
