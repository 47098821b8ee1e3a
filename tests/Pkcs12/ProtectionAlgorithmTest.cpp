/*
 * Builds PKCS#12 algorithm identifiers and containers with known parameters, decodes them with
 * ProtectionAlgorithm and compares what comes back: kind, derivation, digests, cipher, salt,
 * count, key length, wording and work. The tests are mostly tables whose rows hold an identifier,
 * or a function that makes one, next to the values expected from it. The fixture empties OpenSSL's
 * error queue before each test and requires it empty afterwards, so decoding a malformed
 * identifier must also clean up the errors it raises. Work is checked apart from the fields, as
 * iterations times derived blocks, or as N*r*p for scrypt.
 */
#include "Pkcs12/Pbmac1Parameters.h"
#include "Pkcs12/ProtectionAlgorithm.h"

#include "Crypto/OpenSslManager.h"
#include "Crypto/Pkcs12Fixtures.h"

#include <gtest/gtest.h>

#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/objects.h>
#include <openssl/pkcs12.h>

#include <cstdint>
#include <functional>
#include <string>

namespace ProtectionAlgorithmTests {

using Torvex::Pkcs12::KeyDerivation;
using Torvex::Pkcs12::ProtectionAlgorithm;
using Kind = ProtectionAlgorithm::Kind;
using namespace Pkcs12Fixtures;

// PBMAC1 parameters as RFC 9579 writes them: PBKDF2 with `prf`, HMAC with `hmac`, the key length
// left out when `keyLength` is 0.
OpenSslAlgorithmPointer Pbmac1Identifier(int hmac, int prf, int iterations, int saltLength, int keyLength)
{
    // The first byte is 7 and the rest are zero. PKCS5_pbkdf2_set reads `saltLength` bytes from
    // here, so callers must stay within 32; the tables use 16 and 20.
    unsigned char salt[32] = {7};
    Torvex::Pkcs12::Pbmac1ParametersPointer parameters(Torvex::Pkcs12::PBMAC1PARAM_new());
    OpenSslAlgorithmPointer algorithm(X509_ALGOR_new());
    if (parameters == nullptr || algorithm == nullptr ||
        !X509_ALGOR_set0(parameters->messageAuthScheme, OBJ_nid2obj(hmac), V_ASN1_NULL, nullptr))
    {
        return nullptr;
    }
    // PBMAC1PARAM_new has already allocated this member, so it is freed before the pointer is
    // overwritten; otherwise it would leak. From here `parameters` owns the PBKDF2 identifier, and
    // its deleter frees it on either return path.
    X509_ALGOR_free(parameters->keyDerivationFunc);
    parameters->keyDerivationFunc = PKCS5_pbkdf2_set(iterations, salt, saltLength, prf, keyLength);
    // Starting from null makes ASN1_TYPE_pack_sequence allocate the ASN1_TYPE itself. The result
    // is a DER copy, so `parameters` can be freed at the end of the function.
    ASN1_TYPE* packed = nullptr;
    if (parameters->keyDerivationFunc == nullptr ||
        ASN1_TYPE_pack_sequence(ASN1_ITEM_rptr(Torvex::Pkcs12::PBMAC1PARAM), parameters.get(), &packed) == nullptr)
    {
        return nullptr;
    }
    algorithm->algorithm = OBJ_nid2obj(NID_pbmac1);
    // Ownership of `packed` passes to the identifier. A new X509_ALGOR has no parameter, so
    // nothing is overwritten that would need freeing.
    algorithm->parameter = packed;
    return algorithm;
}

// An identifier whose parameters are an INTEGER where a SEQUENCE belongs.
OpenSslAlgorithmPointer HoldingAnInteger(int nid)
{
    OpenSslAlgorithmPointer algorithm(X509_ALGOR_new());
    // X509_ALGOR_set0 takes over the new INTEGER, so it is not freed here. The object identifier
    // stays valid and only the parameter has the wrong type, which is what steers decoding to
    // Malformed rather than Unknown.
    X509_ALGOR_set0(algorithm.get(), OBJ_nid2obj(nid), V_ASN1_INTEGER, ASN1_INTEGER_new());
    return algorithm;
}

// Shared by all the tests here because the error queue belongs to the thread and outlives a test:
// an error left by one would otherwise show up in the next.
class ProtectionAlgorithmTest : public ::testing::Test
{
protected:
    // RC2 and DES identifiers are made with the library's legacy ciphers.
    void SetUp() override
    {
        Torvex::Crypto::OpenSslManager::Instance().LoadLegacyProvider();
        // Must come after loading the provider, so that errors from the loading or from earlier
        // tests are not charged to this one.
        ERR_clear_error();
    }
    // Peeking reports the oldest error without removing it. Building the identifiers counts too,
    // as it runs in the test body.
    void TearDown() override { EXPECT_EQ(0u, ERR_peek_error()) << "errors left in the queue"; }
};

// One identifier and the fields its decoding must give. NID_undef marks an algorithm the
// identifier does not have, such as the cipher of a PBMAC1 row.
struct DecodeCase
{
    const char* name;
    // Called inside the loop, so an identifier that cannot be built fails under its own row's
    // name.
    std::function<OpenSslAlgorithmPointer()> make;
    Kind kind;
    KeyDerivation derivation;
    // The hash of a PBE scheme or of PBMAC1's HMAC. PBES2 rows expect NID_undef here, since their
    // hash belongs to the PRF and is found in `prfDigest`.
    int digest;
    int cipher;
    int prf;
    int prfDigest;
    std::size_t saltSize;
    // Rows without an iteration count, such as scrypt or malformed parameters, expect 1, which
    // keeps CountUsable() true for them.
    std::int64_t iterations;
    // The length in bytes as the identifier states it, 0 when it states none. AES-256 under PBES2
    // therefore expects 0, not 32, while RC2 expects 16.
    int keyLength;
    // The listing's words; nullptr when not checked.
    const char* described;
};

TEST_F(ProtectionAlgorithmTest, DecodesEachKindOfIdentifier)
{
    const DecodeCase cases[] = {
        {"PKCS#12 triple DES", [] { return PbeIdentifier(NID_pbe_WithSHA1And3_Key_TripleDES_CBC, 2048, 8); },
         Kind::PbeScheme, KeyDerivation::Pkcs12Kdf, NID_sha1, NID_des_ede3_cbc, NID_undef, NID_undef, 8, 2048, 0,
         "pbeWithSHA1And3-KeyTripleDES-CBC"},
        {"PKCS#12 RC2-40", [] { return PbeIdentifier(NID_pbe_WithSHA1And40BitRC2_CBC, 1, 20); }, Kind::PbeScheme,
         KeyDerivation::Pkcs12Kdf, NID_sha1, NID_rc2_40_cbc, NID_undef, NID_undef, 20, 1, 0,
         "pbeWithSHA1And40BitRC2-CBC"},
        {"PKCS#5 v1.5 MD5 and DES", [] { return PbeIdentifier(NID_pbeWithMD5AndDES_CBC, 1000, 8); }, Kind::PbeScheme,
         KeyDerivation::Pbkdf1, NID_md5, NID_des_cbc, NID_undef, NID_undef, 8, 1000, 0, "pbeWithMD5AndDES-CBC"},
        {"PKCS#5 v1.5 MD2 and DES, which OpenSSL lacks",
         [] { return PbeIdentifier(NID_pbeWithMD2AndDES_CBC, 1000, 8); }, Kind::PbeScheme, KeyDerivation::Pbkdf1,
         NID_md2, NID_des_cbc, NID_undef, NID_undef, 8, 1000, 0, "pbeWithMD2AndDES-CBC"},
        {"PBES2 AES-256 with hmacWithSHA256",
         [] { return Pbes2Identifier(NID_aes_256_cbc, NID_hmacWithSHA256, 3000, 16); }, Kind::Pbes2,
         KeyDerivation::Pbkdf2, NID_undef, NID_aes_256_cbc, NID_hmacWithSHA256, NID_sha256, 16, 3000, 0,
         "PBES2 (AES-256-CBC, PBKDF2 with hmacWithSHA256)"},
        // OpenSSL leaves the default PRF out; it still is hmacWithSHA1.
        {"PBES2 with the default PRF", [] { return Pbes2Identifier(NID_aes_128_cbc, NID_hmacWithSHA1, 1, 12); },
         Kind::Pbes2, KeyDerivation::Pbkdf2, NID_undef, NID_aes_128_cbc, NID_hmacWithSHA1, NID_sha1, 12, 1, 0,
         "PBES2 (AES-128-CBC, PBKDF2 with hmacWithSHA1)"},
        {"PBES2 with hmacWithSHA3-256", [] { return Pbes2Identifier(NID_aes_256_cbc, NID_hmac_sha3_256, 2048, 16); },
         Kind::Pbes2, KeyDerivation::Pbkdf2, NID_undef, NID_aes_256_cbc, NID_hmac_sha3_256, NID_sha3_256, 16, 2048, 0,
         nullptr},
        {"PBES2 with hmacWithSHA512-256",
         [] { return Pbes2Identifier(NID_aes_256_cbc, NID_hmacWithSHA512_256, 2048, 16); }, Kind::Pbes2,
         KeyDerivation::Pbkdf2, NID_undef, NID_aes_256_cbc, NID_hmacWithSHA512_256, NID_sha512_256, 16, 2048, 0,
         nullptr},
        // RC2's key length is variable, so OpenSSL writes it.
        {"PBES2 RC2 with its key length", [] { return Pbes2Identifier(NID_rc2_cbc, NID_hmacWithSHA256, 2048, 8); },
         Kind::Pbes2, KeyDerivation::Pbkdf2, NID_undef, NID_rc2_cbc, NID_hmacWithSHA256, NID_sha256, 8, 2048, 16,
         "PBES2 (RC2-CBC, PBKDF2 with hmacWithSHA256)"},
        {"PBES2 naming a cipher this OpenSSL lacks",
         [] { return Relabelled(Pbes2Identifier(NID_aes_128_cbc, NID_hmacWithSHA256, 2048, 8), NID_rc5_cbc); },
         Kind::Pbes2, KeyDerivation::Pbkdf2, NID_undef, NID_rc5_cbc, NID_hmacWithSHA256, NID_sha256, 8, 2048, 0,
         "PBES2 (RC5-CBC, PBKDF2 with hmacWithSHA256)"},
        {"PBES2 with scrypt", [] { return ScryptIdentifier(NID_aes_256_cbc, 16, 1024, 8, 1); }, Kind::Pbes2,
         KeyDerivation::Scrypt, NID_undef, NID_aes_256_cbc, NID_undef, NID_undef, 16, 1, 0,
         "PBES2 (AES-256-CBC, id-scrypt)"},
        {"PBMAC1", [] { return Pbmac1Identifier(NID_hmacWithSHA256, NID_hmacWithSHA256, 2048, 16, 32); },
         Kind::Pbmac1, KeyDerivation::Pbkdf2, NID_sha256, NID_undef, NID_hmacWithSHA256, NID_sha256, 16, 2048, 32,
         "PBMAC1 (HMAC with SHA256, PBKDF2 with SHA256)"},
        {"PBMAC1 with another PRF than its HMAC",
         [] { return Pbmac1Identifier(NID_hmacWithSHA512, NID_hmacWithSHA1, 100, 20, 64); }, Kind::Pbmac1,
         KeyDerivation::Pbkdf2, NID_sha512, NID_undef, NID_hmacWithSHA1, NID_sha1, 20, 100, 64,
         "PBMAC1 (HMAC with SHA512, PBKDF2 with SHA1)"},
        {"a cipher where a scheme belongs", [] { return BareIdentifier(NID_aes_256_cbc); }, Kind::Unknown,
         KeyDerivation::Other, NID_undef, NID_undef, NID_undef, NID_undef, 0, 1, 0, "aes-256-cbc"},
        {"PBES2 without parameters", [] { return BareIdentifier(NID_pbes2); }, Kind::Malformed, KeyDerivation::Other,
         NID_undef, NID_undef, NID_undef, NID_undef, 0, 1, 0, "PBES2 (malformed parameters)"},
        {"PBES2 holding an INTEGER", [] { return HoldingAnInteger(NID_pbes2); }, Kind::Malformed,
         KeyDerivation::Other, NID_undef, NID_undef, NID_undef, NID_undef, 0, 1, 0, "PBES2 (malformed parameters)"},
        {"PBMAC1 holding an INTEGER", [] { return HoldingAnInteger(NID_pbmac1); }, Kind::Malformed,
         KeyDerivation::Other, NID_undef, NID_undef, NID_undef, NID_undef, 0, 1, 0, nullptr},
    };
    for (const DecodeCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        const OpenSslAlgorithmPointer identifier = c.make();
        ASSERT_NE(nullptr, identifier);
        const ProtectionAlgorithm decoded = ProtectionAlgorithm::Decode(identifier.get());
        // Compared as ints so that a failure prints plain numbers.
        EXPECT_EQ(static_cast<int>(c.kind), static_cast<int>(decoded.kind));
        EXPECT_EQ(static_cast<int>(c.derivation), static_cast<int>(decoded.derivation));
        // Short names instead of NIDs make a failure readable: "SHA256" against "SHA1" rather than
        // two numbers.
        EXPECT_STREQ(OBJ_nid2sn(c.digest), OBJ_nid2sn(decoded.digest));
        EXPECT_STREQ(OBJ_nid2sn(c.cipher), OBJ_nid2sn(decoded.cipher));
        EXPECT_STREQ(OBJ_nid2sn(c.prf), OBJ_nid2sn(decoded.prf));
        EXPECT_STREQ(OBJ_nid2sn(c.prfDigest), OBJ_nid2sn(decoded.prfDigest));
        EXPECT_EQ(c.saltSize, decoded.salt.size());
        EXPECT_EQ(c.iterations, decoded.iterations);
        EXPECT_TRUE(decoded.CountUsable()) << decoded.countText;
        EXPECT_EQ(c.keyLength, decoded.keyLength);
        if (c.described != nullptr)
        {
            // Describe() returns a string object, so this compares the text and not the pointers.
            EXPECT_EQ(c.described, decoded.Describe());
        }
    }
}

// A count below 1 or beyond 2^31-1 is no count: it is kept in words for the reason, and the
// identifier asks for no work (the walk stops on it before deriving anything).
TEST_F(ProtectionAlgorithmTest, CountsThatAreNoCountAreKeptInWords)
{
    struct Case
    {
        // Decimal text, because 1180591620717411303424 is 2^70 and fits no 64-bit integer.
        const char* declared;
        // Empty when the count is usable.
        std::string countText;
    };
    // Both edges of the range are here: 0 and 2147483648 are refused, 1 and 2147483647 accepted.
    // 2^40 is refused too but still fits 64 bits, so its digits are kept; 2^70 is only described.
    const Case cases[] = {
        {"0", "0"},
        {"-5", "-5"},
        {"2147483648", "2147483648"},
        {"1099511627776", "1099511627776"},
        {"1180591620717411303424", "beyond 64 bits"},
        {"1", ""},
        {"2147483647", ""},
    };
    // The count sits in a different place in each: directly in the PBE scheme's parameters, and
    // inside the nested PBKDF2 parameters for PBES2. The 2048 given here is replaced by the
    // declared count.
    const std::function<OpenSslAlgorithmPointer()> schemes[] = {
        [] { return PbeIdentifier(NID_pbe_WithSHA1And3_Key_TripleDES_CBC, 2048, 8); },
        [] { return Pbes2Identifier(NID_aes_256_cbc, NID_hmacWithSHA256, 2048, 16); },
    };
    for (const auto& scheme : schemes)
    {
        for (const Case& c : cases)
        {
            // The identifier is a temporary, freed at the end of this statement, so the decoded
            // value must hold its own copies of whatever is read below.
            const ProtectionAlgorithm decoded =
                ProtectionAlgorithm::Decode(WithDeclaredCount(scheme(), c.declared).get());
            SCOPED_TRACE(decoded.Describe() + " with the count " + c.declared);
            EXPECT_EQ(c.countText, decoded.countText);
            EXPECT_EQ(c.countText.empty(), decoded.CountUsable());
            if (decoded.CountUsable())
            {
                EXPECT_EQ(std::stoll(c.declared), decoded.iterations);
                // A lower bound, since this loop covers schemes with different block counts: the
                // triple DES scheme takes three runs per count, PBES2 with SHA-256 one. The exact
                // products are checked in the work test.
                EXPECT_LE(static_cast<std::uint64_t>(decoded.iterations), decoded.Work());
            }
            else
            {
                EXPECT_EQ(0u, decoded.Work());
            }
        }
    }
}

struct WorkCase
{
    const char* name;
    // Takes the count as an argument so that one row serves every count tried below.
    std::function<OpenSslAlgorithmPointer(int iterations)> make;
    // The runs of the iterations the derivation takes: blocks of key (and IV) it derives.
    std::uint64_t blocks;
};

// Each block of derived key is a run of all the iterations; the PKCS#12 key derivation derives the
// key and the IV one after the other. Only SHA-1 and SHA-256 rows, whose rounds cost the same.
TEST_F(ProtectionAlgorithmTest, WorkIsTheIterationsTimesTheBlocksDerived)
{
    // Blocks are the key length divided by the hash length, rounded up: 64 / 20 gives 4, and an
    // AES-256 key of 32 bytes takes 2 SHA-1 blocks or 1 SHA-256 block. PBES2 rows add nothing for
    // the IV, which is stored in the parameters and not derived.
    const WorkCase cases[] = {
        // 64 bytes of key out of 20-byte SHA-1 blocks.
        {"PBMAC1 HMAC-SHA1, 64-byte key",
         [](int n) { return Pbmac1Identifier(NID_hmacWithSHA1, NID_hmacWithSHA1, n, 16, 64); }, 4},
        {"PBMAC1 HMAC-SHA1, 20-byte key",
         [](int n) { return Pbmac1Identifier(NID_hmacWithSHA1, NID_hmacWithSHA1, n, 16, 20); }, 1},
        // Without a key length the key is as long as the HMAC's output: 32 bytes of SHA-1 blocks.
        {"PBMAC1 HMAC-SHA256 keyed by PBKDF2-SHA1, no key length",
         [](int n) { return Pbmac1Identifier(NID_hmacWithSHA256, NID_hmacWithSHA1, n, 16, 0); }, 2},
        {"PBES2 AES-256 with hmacWithSHA1",
         [](int n) { return Pbes2Identifier(NID_aes_256_cbc, NID_hmacWithSHA1, n, 16); }, 2},
        {"PBES2 AES-256 with hmacWithSHA256",
         [](int n) { return Pbes2Identifier(NID_aes_256_cbc, NID_hmacWithSHA256, n, 16); }, 1},
        {"PBES2 AES-128 with hmacWithSHA1",
         [](int n) { return Pbes2Identifier(NID_aes_128_cbc, NID_hmacWithSHA1, n, 16); }, 1},
        {"PBES2 triple DES with hmacWithSHA1",
         [](int n) { return Pbes2Identifier(NID_des_ede3_cbc, NID_hmacWithSHA1, n, 16); }, 2},
        // Key 24 bytes: 2 SHA-1 blocks; IV 8 bytes: 1.
        {"pbeWithSHA1And3-KeyTripleDES-CBC",
         [](int n) { return PbeIdentifier(NID_pbe_WithSHA1And3_Key_TripleDES_CBC, n, 8); }, 3},
        {"pbeWithSHA1And2-KeyTripleDES-CBC",
         [](int n) { return PbeIdentifier(NID_pbe_WithSHA1And2_Key_TripleDES_CBC, n, 8); }, 2},
        {"pbeWithSHA1And40BitRC2-CBC", [](int n) { return PbeIdentifier(NID_pbe_WithSHA1And40BitRC2_CBC, n, 8); }, 2},
        // A stream cipher has no IV to derive.
        {"pbeWithSHA1And128BitRC4", [](int n) { return PbeIdentifier(NID_pbe_WithSHA1And128BitRC4, n, 8); }, 1},
        // PBKDF1 gives key and IV from one run.
        {"pbeWithSHA1AndDES-CBC", [](int n) { return PbeIdentifier(NID_pbeWithSHA1AndDES_CBC, n, 8); }, 1},
    };
    for (const WorkCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        // The largest count shows that the product is formed in 64 bits: 4 blocks of 2147483647
        // iterations make 8589934588, beyond 32 bits.
        for (const int iterations : {1, 2048, 2147483647})
        {
            const OpenSslAlgorithmPointer identifier = c.make(iterations);
            ASSERT_NE(nullptr, identifier);
            EXPECT_EQ(c.blocks * static_cast<std::uint64_t>(iterations),
                      ProtectionAlgorithm::Decode(identifier.get()).Work())
                << iterations << " iterations";
        }
    }
}

// scrypt's work is N*r*p, whatever else; what derives nothing asks for nothing.
TEST_F(ProtectionAlgorithmTest, ScryptCountsItsCostAndOtherIdentifiersNothing)
{
    struct Case
    {
        const char* name;
        OpenSslAlgorithmPointer identifier;
        std::uint64_t work;
    };
    // The last two rows decode with a count of 1, yet expect 0: the work must follow from there
    // being a derivation, not from the count alone.
    const Case cases[] = {
        {"scrypt 1024, 8, 1", ScryptIdentifier(NID_aes_256_cbc, 16, 1024, 8, 1), 8192},
        {"scrypt 16384, 8, 16", ScryptIdentifier(NID_aes_128_cbc, 16, 16384, 8, 16), 16384ull * 8 * 16},
        {"a bare cipher", BareIdentifier(NID_aes_256_cbc), 0},
        {"PBES2 without parameters", BareIdentifier(NID_pbes2), 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        ASSERT_NE(nullptr, c.identifier);
        const ProtectionAlgorithm decoded = ProtectionAlgorithm::Decode(c.identifier.get());
        EXPECT_EQ(c.work, decoded.Work());
    }
}

// The MAC of a container: the classic one with the MacData's digest, salt and count (one block of
// key), PBMAC1 with its own parameters, or none.
TEST_F(ProtectionAlgorithmTest, DecodesTheMacOfAContainer)
{
    struct Case
    {
        const char* name;
        // NID_undef asks for a container without a MAC.
        int macDigest;
        int iterations;
        Kind kind;
        int digest;
        std::uint64_t work;
        const char* described;
    };
    // The classic MAC key is as long as its digest, hence one block, and the work equals the
    // count. The last row still passes 2048 iterations, to show that they count for nothing
    // without a MAC.
    const Case cases[] = {
        {"SHA-1", NID_sha1, 1500, Kind::ClassicMac, NID_sha1, 1500, "SHA1"},
        {"SHA-256", NID_sha256, 2048, Kind::ClassicMac, NID_sha256, 2048, "SHA256"},
        {"none", NID_undef, 2048, Kind::NoMac, NID_undef, 0, "none"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        ContainerLayout layout;
        layout.macDigest = c.macDigest;
        layout.macIterations = c.iterations;
        const Bytes der = BuildContainer(layout);
        // d2i_PKCS12 moves the pointer it is given past what it has read, so it gets a copy.
        const unsigned char* cursor = der.data();
        const Torvex::Crypto::detail::OpenSslPkcs12Pointer container(
            d2i_PKCS12(nullptr, &cursor, static_cast<long>(der.size())));
        ASSERT_NE(nullptr, container);
        const ProtectionAlgorithm mac = ProtectionAlgorithm::DecodeMac(container.get());
        EXPECT_EQ(static_cast<int>(c.kind), static_cast<int>(mac.kind));
        EXPECT_STREQ(OBJ_nid2sn(c.digest), OBJ_nid2sn(mac.digest));
        EXPECT_EQ(c.work, mac.Work());
        EXPECT_EQ(c.described, mac.Describe());
        // Without a MAC there is no derivation, count or salt to compare.
        if (c.kind == Kind::ClassicMac)
        {
            EXPECT_EQ(static_cast<int>(KeyDerivation::Pkcs12Kdf), static_cast<int>(mac.derivation));
            EXPECT_EQ(c.iterations, mac.iterations);
            EXPECT_FALSE(mac.salt.empty());
        }
    }
}

// What the writer is asked for by NID: a PKCS#12 scheme as it is, a bare cipher under PBES2 with
// PBKDF2-HMAC-SHA-256; 0 and -1 are no algorithm.
TEST_F(ProtectionAlgorithmTest, ForWritingTakesASchemeOrACipher)
{
    // The scheme's NID fixes its cipher as well, so RC2-40 is expected without being named
    // separately.
    const ProtectionAlgorithm scheme = ProtectionAlgorithm::ForWriting(NID_pbe_WithSHA1And40BitRC2_CBC);
    EXPECT_EQ(static_cast<int>(Kind::PbeScheme), static_cast<int>(scheme.kind));
    EXPECT_EQ(NID_rc2_40_cbc, scheme.cipher);
    // The same NID read by Decode() gives Unknown, since a bare cipher is no scheme in a file;
    // only when writing does it stand for PBES2.
    const ProtectionAlgorithm cipher = ProtectionAlgorithm::ForWriting(NID_aes_256_cbc);
    EXPECT_EQ(static_cast<int>(Kind::Pbes2), static_cast<int>(cipher.kind));
    EXPECT_EQ("PBES2 (AES-256-CBC, PBKDF2 with hmacWithSHA256)", cipher.Describe());
    // The 32-byte key is one SHA-256 block, so the work is the default count of 2048 itself.
    EXPECT_EQ(2048u, cipher.Work());
    for (const int none : {0, -1})
    {
        const ProtectionAlgorithm nothing = ProtectionAlgorithm::ForWriting(none);
        EXPECT_EQ(static_cast<int>(Kind::Unknown), static_cast<int>(nothing.kind));
        // 0 is NID_undef already, but -1 has to be turned into it rather than kept as the
        // identifier.
        EXPECT_EQ(NID_undef, nothing.identifier);
    }
}

} // namespace ProtectionAlgorithmTests
