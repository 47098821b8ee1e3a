/*
 * Opens PKCS#12 containers of many makes through the OpenSSL-backed reader, with FIPS mode off and
 * on, and compares what happens with a table of expectations. The table yields the container
 * bytes, which suite set-up writes to numbered files; the table tests read them back by row index,
 * Open turns the result or exception into an Outcome, and CheckOpen compares it and the contents.
 * Further tests write containers and list their parts with plain OpenSSL calls, or check single
 * rules such as the size limit. FIPS mode and the OpenSSL error queue outlive a call, so fixtures
 * reset the mode and CheckOpen looks for leftover errors.
 */
#include "Crypto/Pkcs12Export.h"
#include "Crypto/Pkcs12Fixtures.h"

#include "Support/FileContents.h"
#include "Support/TestFolder.h"
#include "Crypto/ErrorCategoryOpenssl.h"
#include "Crypto/FipsMode.h"
#include "Pkcs12/IX509CertificateAndPrivateKey.h"
#include "Crypto/OpenSslCryptographicException.h"
#include "Crypto/OpenSslPointer.h"
#include "Pkcs12/Pkcs12Password.h"
#include "Pkcs12/X509CertificateAndPrivateKeyOpenSsl.h"
#include "Pkcs12/X509CertificateFactoryOpenSsl.h"
#include "Crypto/X509CertificateOpenSsl.h"
#include "Crypto/X509KeyOpenSsl.h"

#include <boost/exception/get_error_info.hpp>
#include <boost/filesystem/operations.hpp>
#include <boost/pointer_cast.hpp>

#include <gtest/gtest.h>

#include <openssl/err.h>
#include <openssl/pkcs12.h>
#include <openssl/pkcs7.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

using Torvex::Crypto::detail::OpenSslPointer;

using namespace Torvex::Core;
using namespace Torvex::Crypto;
using namespace Torvex::Pkcs12;
using namespace Pkcs12Fixtures;
using namespace Torvex::Test;

namespace {

// Both literals must spell the same password, because containers are built with the narrow one and
// opened with the wide one.
const char* const asciiPassword = "Quorvel-test-1";
const wchar_t* const asciiPasswordWide = L"Quorvel-test-1";
// "pässwörd-€"
const char* const nonAsciiPassword = "p\xC3\xA4ssw\xC3\xB6rd-\xE2\x82\xAC";
// Must hold the same characters as the UTF-8 bytes above, for example U+00E4 for C3 A4 and U+20AC
// for E2 82 AC. A hex escape runs on while hex digits follow, so when changing the narrow literal
// keep a to f and digits from standing right after an escape.
const wchar_t* const nonAsciiPasswordWide = L"p\u00E4ssw\u00F6rd-\u20AC";

// The table states one of these per mode, and Open derives the actual one from the exception type
// and its error codes.
enum class Outcome
{
    Opens,
    Refused,
    // An OpenSslCryptographicException without a refusal among its codes.
    Fails,
    // No certificate or no key: CryptographicException, generic 2.
    Incomplete,
};

// The algorithm and use count only when the outcome is Refused. The other outcomes fill them with
// 0 and Mac, so the outcome has to be checked before either is read.
struct Expected
{
    Outcome outcome;
    int algorithm;
    FipsAlgorithmUse use;
};

Expected Opens()
{
    return {Outcome::Opens, 0, FipsAlgorithmUse::Mac};
}

// The algorithm is the NID that the first refusal code must name, and the use tells which part of
// the container it was met in.
Expected Refused(int algorithm, FipsAlgorithmUse use)
{
    return {Outcome::Refused, algorithm, use};
}

Expected Fails()
{
    return {Outcome::Fails, 0, FipsAlgorithmUse::Mac};
}

Expected Incomplete()
{
    return {Outcome::Incomplete, 0, FipsAlgorithmUse::Mac};
}

const FipsAlgorithmUse mac = FipsAlgorithmUse::Mac;
const FipsAlgorithmUse certificates = FipsAlgorithmUse::CertificateBagEncryption;
const FipsAlgorithmUse keys = FipsAlgorithmUse::KeyBagEncryption;

// One row of the table. Its position in Cases() is also the number of the file that holds its
// bytes.
struct ContainerCase
{
    std::string name;
    // Runs once, in suite set-up. The folder matters to the command-line rows; the rows built
    // through Api ignore it.
    std::function<Bytes(const boost::filesystem::path& folder)> make;
    std::wstring password;
    Expected outsideFipsMode;
    Expected inFipsMode;
    // Counts the certificates besides the leaf, so a leaf with its issuer is 1. It is read only
    // for rows that open.
    int chainLength;
    // Whether a wrong password is certain to fail (false without a MAC).
    bool hasMac;
};

// NID_undef as the digest stands for a container without a MAC. A null password is passed on as
// null and is not the same as an empty string: with 3DES keys and AES certificates the empty one
// opens in FIPS mode, while the null one fails there.
ContainerLayout Recipe(Protection key, Protection certificateBags, int macDigest, const char* password = asciiPassword)
{
    ContainerLayout layout;
    layout.key = key;
    layout.certificates = certificateBags;
    layout.macDigest = macDigest;
    layout.password = password;
    return layout;
}

// The layout is captured by copy because the function runs after Cases() has returned, when its
// local layout is gone.
std::function<Bytes(const boost::filesystem::path&)> Api(const ContainerLayout& layout)
{
    return [layout](const boost::filesystem::path&) { return BuildContainer(layout); };
}

// The layout arrives by value, so the change edits a private copy. That lets several rows vary the
// same base layout without affecting one another.
template <class Change>
std::function<Bytes(const boost::filesystem::path&)> Api(ContainerLayout layout, Change change)
{
    change(layout);
    return Api(layout);
}

// `openssl pkcs12 -export` of the shared identity with the extra arguments.
std::function<Bytes(const boost::filesystem::path&)> CommandLine(std::vector<std::string> extra,
                                                                 const std::string& password = asciiPassword)
{
    // Nothing is exported until the row's function is called, so both arguments are captured by
    // copy.
    return [extra, password](const boost::filesystem::path& folder) {
        return ExportAsTheCommandLineToolDoes(extra, password, folder);
    };
}

// A PBES1 scheme is a single NID that fixes key derivation and cipher together, while PBES2 is put
// together from a cipher and a key derivation choice. This is why Pbe takes one argument and Pbes2
// can take two.
const Protection tripleDes = Pbe(NID_pbe_WithSHA1And3_Key_TripleDES_CBC);
const Protection aes256 = Pbes2(NID_aes_256_cbc);

// AES bags and a MAC computed with `digest` whose algorithm is written as `writtenAs`.
std::function<Bytes(const boost::filesystem::path&)> MacWrittenAs(int digest, int writtenAs)
{
    // Only the identifier changes, not the MAC value, so such a container opens only if the reader
    // maps the written name back to the digest really used. SHA-1 written as sha1WithRSAEncryption
    // is expected to open, MD5 written as MD2 to fail.
    return Api(Recipe(aes256, aes256, digest), [writtenAs](ContainerLayout& layout) { layout.macWrittenAs = writtenAs; });
}

// A non-ASCII password as OpenSSL 1.0.2 wrote it.
std::function<Bytes(const boost::filesystem::path&)> LegacyPassword(Protection key, Protection certificateBags,
                                                                     int macDigest)
{
    // The recipe keeps the UTF-8 password and sets a flag instead of converting it up front,
    // because the two forms go to different key derivations within one container.
    return Api(Recipe(key, certificateBags, macDigest, nonAsciiPassword),
               [](ContainerLayout& layout) { layout.legacyPasswordForm = true; });
}

// Set-up and the table tests each call this anew and match rows to files by index. The rows and
// their order must therefore not depend on FIPS mode or on anything else that can change between
// calls.
std::vector<ContainerCase> Cases()
{
    const ContainerLayout plain = Recipe(tripleDes, tripleDes, NID_sha1);
    // Where several algorithms are refused, the row expects the one met first: the MAC digest,
    // then the parts in the order they are stored. An MD5 MAC over RC2-40 certificates expects
    // MD5; an RC4 key with RC2-40 certificates expects RC2-40, but RC4 once keyPartFirst is set.
    return {
        {"3DES/SHA-1", Api(plain), asciiPasswordWide, Opens(), Opens(), 0, true},
        {"AES-256/PBKDF2/SHA-256", Api(Recipe(aes256, aes256, NID_sha256)), asciiPasswordWide, Opens(), Opens(), 0,
         true},
        {"AES-128 with hmacWithSHA512",
         Api(Recipe(Pbes2(NID_aes_128_cbc, NID_hmacWithSHA512), Pbes2(NID_aes_128_cbc, NID_hmacWithSHA512),
                  NID_sha512)),
         asciiPasswordWide, Opens(), Opens(), 0, true},
        {"RC2-40 certificate bags", Api(Recipe(tripleDes, Pbe(NID_pbe_WithSHA1And40BitRC2_CBC), NID_sha1)),
         asciiPasswordWide, Opens(), Refused(NID_rc2_40_cbc, certificates), 0, true},
        {"RC2-128 certificate bags", Api(Recipe(tripleDes, Pbe(NID_pbe_WithSHA1And128BitRC2_CBC), NID_sha1)),
         asciiPasswordWide, Opens(), Refused(NID_rc2_cbc, certificates), 0, true},
        {"RC4 key bag", Api(Recipe(Pbe(NID_pbe_WithSHA1And128BitRC4), tripleDes, NID_sha1)), asciiPasswordWide,
         Opens(), Refused(NID_rc4, keys), 0, true},
        {"DES in PBES2", Api(Recipe(Pbes2(NID_des_cbc), aes256, NID_sha256)), asciiPasswordWide, Opens(),
         Refused(NID_des_cbc, keys), 0, true},
        {"two-key triple DES", Api(Recipe(Pbe(NID_pbe_WithSHA1And2_Key_TripleDES_CBC), aes256, NID_sha256)),
         asciiPasswordWide, Opens(), Refused(NID_des_ede_cbc, keys), 0, true},
        {"PBES1 with MD5 and DES: the digest first", Api(Recipe(Pbe(NID_pbeWithMD5AndDES_CBC), aes256, NID_sha256)),
         asciiPasswordWide, Opens(), Refused(NID_md5, keys), 0, true},
        {"PBES2 with DES and an MD5 PRF: the cipher first", Api(Recipe(Pbes2(NID_des_cbc, NID_hmacWithMD5), aes256,
                                                                     NID_sha256)),
         asciiPasswordWide, Opens(), Refused(NID_des_cbc, keys), 0, true},
        {"PBES2 with AES and an MD5 PRF", Api(Recipe(Pbes2(NID_aes_256_cbc, NID_hmacWithMD5), aes256, NID_sha256)),
         asciiPasswordWide, Opens(), Refused(NID_md5, keys), 0, true},
        {"MD5 MAC", Api(Recipe(aes256, aes256, NID_md5)), asciiPasswordWide, Opens(), Refused(NID_md5, mac), 0, true},
        {"MD5 MAC before RC2 certificate bags", Api(Recipe(tripleDes, Pbe(NID_pbe_WithSHA1And40BitRC2_CBC), NID_md5)),
         asciiPasswordWide, Opens(), Refused(NID_md5, mac), 0, true},
        {"RC2 certificate part before an RC4 key part",
         Api(Recipe(Pbe(NID_pbe_WithSHA1And128BitRC4), Pbe(NID_pbe_WithSHA1And40BitRC2_CBC), NID_sha1)),
         asciiPasswordWide, Opens(), Refused(NID_rc2_40_cbc, certificates), 0, true},
        {"RC4 key part before an RC2 certificate part",
         Api(Recipe(Pbe(NID_pbe_WithSHA1And128BitRC4), Pbe(NID_pbe_WithSHA1And40BitRC2_CBC), NID_sha1),
             [](ContainerLayout& layout) { layout.keyPartFirst = true; }),
         asciiPasswordWide, Opens(), Refused(NID_rc4, keys), 0, true},
        // OpenSSL 3 checks a password against the MAC, so without one only the NULL password opens.
        {"no MAC", Api(Recipe(tripleDes, tripleDes, NID_undef)), asciiPasswordWide, Fails(), Fails(), 0, false},
        {"no MAC, NULL password", Api(Recipe(tripleDes, tripleDes, NID_undef, nullptr)), L"", Opens(), Fails(), 0,
         false},
        {"empty password", Api(Recipe(tripleDes, aes256, NID_sha1, "")), L"", Opens(), Opens(), 0, true},
        // The MAC verifies with no password, which 1.0.2 then gave to PBKDF2 for the AES part: no key.
        {"NULL password", Api(Recipe(tripleDes, aes256, NID_sha256, nullptr)), L"", Opens(), Fails(), 0, true},
        {"NULL password, PKCS#12 schemes only", Api(Recipe(tripleDes, tripleDes, NID_sha256, nullptr)), L"", Opens(),
         Opens(), 0, true},
        {"non-ASCII password", Api(Recipe(aes256, aes256, NID_sha256, nonAsciiPassword)), nonAsciiPasswordWide,
         Opens(), Opens(), 0, true},
        {"non-ASCII password in the legacy byte-wise form",
         [](const boost::filesystem::path&) {
             // The converted password serves the whole container here, unlike in LegacyPassword.
             // That works because both parts use 3DES with the PKCS#12 key derivation, so no
             // PBKDF2 part needs the UTF-8 bytes. The string is a named local because the recipe
             // is given a pointer into it.
             const std::string legacy = LegacyPasswordForm(nonAsciiPassword);
             return BuildContainer(Recipe(tripleDes, tripleDes, NID_sha1, legacy.c_str()));
         },
         nonAsciiPasswordWide, Opens(), Opens(), 0, true},
        {"certificate only", Api(plain, [](ContainerLayout& layout) { layout.withKey = false; }), asciiPasswordWide,
         Incomplete(), Incomplete(), 0, true},
        {"key only", Api(plain, [](ContainerLayout& layout) { layout.withCertificate = false; }), asciiPasswordWide,
         Incomplete(), Incomplete(), 0, true},
        {"chain of two", Api(plain, [](ContainerLayout& layout) { layout.withIssuer = true; }), asciiPasswordWide, Opens(),
         Opens(), 1, true},
        {"two keys, the second one with RC2",
         Api(plain,
             [](ContainerLayout& layout) {
                 // RC2-40 is refused in FIPS mode, yet this row expects to open there too, so the
                 // second key's scheme must not decide the result.
                 layout.withSecondKey = true;
                 layout.secondKey = Pbe(NID_pbe_WithSHA1And40BitRC2_CBC);
             }),
         asciiPasswordWide, Opens(), Opens(), 0, true},
        {"PEM instead of DER", [](const boost::filesystem::path&) { return ToPem(BuildContainer(Recipe(tripleDes, tripleDes, NID_sha1))); },
         asciiPasswordWide, Fails(), Fails(), 0, true},
        {"truncated",
         [](const boost::filesystem::path&) {
             Bytes bytes = BuildContainer(Recipe(tripleDes, tripleDes, NID_sha1));
             // The outer length field now promises about twice the bytes that are left, so
             // decoding fails in both modes whatever the password.
             bytes.resize(bytes.size() / 2);
             return bytes;
         },
         asciiPasswordWide, Fails(), Fails(), 0, true},
        {"trailing bytes after the structure",
         [](const boost::filesystem::path&) {
             Bytes bytes = BuildContainer(Recipe(tripleDes, tripleDes, NID_sha1));
             // The outer length field tells where the structure ends, so the reader has to accept
             // a buffer that is longer than the container.
             bytes.insert(bytes.end(), {0x00, 0x01, 0x02, 0x03});
             return bytes;
         },
         asciiPasswordWide, Opens(), Opens(), 0, true},
        {"BER with constructed strings",
         [](const boost::filesystem::path&) { return ToBerConstructed(BuildContainer(Recipe(tripleDes, aes256, NID_sha1))); },
         asciiPasswordWide, Opens(), Opens(), 0, true},
        {"SHA-3 MAC", Api(Recipe(aes256, aes256, NID_sha3_256)), asciiPasswordWide, Opens(), Fails(), 0, true},
        {"SHA-512/256 MAC", Api(Recipe(aes256, aes256, NID_sha512_256)), asciiPasswordWide, Opens(), Fails(), 0, true},
        {"PBMAC1", Api(Recipe(aes256, aes256, NID_pbmac1)), asciiPasswordWide, Fails(), Fails(), 0, true},
        {"scrypt key derivation", Api(Recipe(Pbes2(NID_aes_256_cbc, NID_id_scrypt), aes256, NID_sha256)),
         asciiPasswordWide, Opens(), Fails(), 0, true},
        {"PRF hmacWithSHA512-256", Api(Recipe(Pbes2(NID_aes_256_cbc, NID_hmacWithSHA512_256), aes256, NID_sha256)),
         asciiPasswordWide, Opens(), Fails(), 0, true},
        {"ARIA certificate bags", Api(Recipe(aes256, Pbes2(NID_aria_128_cbc), NID_sha256)), asciiPasswordWide, Opens(),
         Fails(), 0, true},
        {"openssl -legacy defaults (RC2-40 certificates)", CommandLine({"-legacy"}), asciiPasswordWide, Opens(),
         Refused(NID_rc2_40_cbc, certificates), 0, true},
        {"openssl -legacy -descert", CommandLine({"-legacy", "-descert"}), asciiPasswordWide, Opens(), Opens(), 0,
         true},
        {"openssl defaults (AES-256)", CommandLine({}), asciiPasswordWide, Opens(), Opens(), 0, true},
        {"openssl with a chain", CommandLine({"-certfile", "ISSUER"}), asciiPasswordWide, Opens(), Opens(), 1, true},
        {"openssl, non-ASCII password", CommandLine({}, nonAsciiPassword), nonAsciiPasswordWide, Opens(), Opens(), 0,
         true},
        // The byte-wise form goes to the MAC and the PKCS#12 key derivation only; PBKDF2 gets the
        // UTF-8 bytes.
        {"non-ASCII password from OpenSSL 1.0.2, AES bags", LegacyPassword(aes256, aes256, NID_sha256),
         nonAsciiPasswordWide, Opens(), Opens(), 0, true},
        {"non-ASCII password from OpenSSL 1.0.2, 3DES certificates, AES key", LegacyPassword(aes256, tripleDes, NID_sha1),
         nonAsciiPasswordWide, Opens(), Opens(), 0, true},
        {"non-ASCII password from OpenSSL 1.0.2, 3DES key, AES certificates", LegacyPassword(tripleDes, aes256, NID_sha1),
         nonAsciiPasswordWide, Opens(), Opens(), 0, true},
        // Algorithms that OpenSSL 1.0.2 was built without by default (MD2, RC5) are unknown, not
        // refused. Neither is in this OpenSSL, so the bytes are encrypted with a neighbour.
        {"PBES1 with MD2 and DES",
         Api(Recipe(WrittenAs(Pbe(NID_pbeWithMD5AndDES_CBC), NID_pbeWithMD2AndDES_CBC), aes256, NID_sha256)),
         asciiPasswordWide, Fails(), Fails(), 0, true},
        {"PBES1 with MD2 and RC2",
         Api(Recipe(WrittenAs(Pbe(NID_pbeWithMD5AndRC2_CBC), NID_pbeWithMD2AndRC2_CBC), aes256, NID_sha256)),
         asciiPasswordWide, Fails(), Fails(), 0, true},
        {"RC5 in PBES2 certificate bags",
         Api(Recipe(aes256, WrittenAs(Pbes2(NID_aes_128_cbc), NID_rc5_cbc), NID_sha256)), asciiPasswordWide, Fails(),
         Fails(), 0, true},
        {"MD2 MAC", MacWrittenAs(NID_md5, NID_md2), asciiPasswordWide, Fails(), Fails(), 0, true},
        // A MAC's digest named by a signature algorithm stands for the digest it was registered
        // with; the DSA and ECDSA forms stood for digest objects that FIPS mode refused.
        {"MAC named sha1WithRSAEncryption", MacWrittenAs(NID_sha1, NID_sha1WithRSAEncryption), asciiPasswordWide,
         Opens(), Opens(), 0, true},
        {"MAC named sha1WithRSA", MacWrittenAs(NID_sha1, NID_sha1WithRSA), asciiPasswordWide, Opens(), Opens(), 0,
         true},
        {"MAC named sha256WithRSAEncryption", MacWrittenAs(NID_sha256, NID_sha256WithRSAEncryption),
         asciiPasswordWide, Opens(), Opens(), 0, true},
        {"MAC named sha512WithRSAEncryption", MacWrittenAs(NID_sha512, NID_sha512WithRSAEncryption),
         asciiPasswordWide, Opens(), Opens(), 0, true},
        {"MAC named md5WithRSAEncryption", MacWrittenAs(NID_md5, NID_md5WithRSAEncryption), asciiPasswordWide,
         Opens(), Refused(NID_md5, mac), 0, true},
        {"MAC named md2WithRSAEncryption", MacWrittenAs(NID_md5, NID_md2WithRSAEncryption), asciiPasswordWide,
         Fails(), Fails(), 0, true},
        {"MAC named dsaWithSHA1", MacWrittenAs(NID_sha1, NID_dsaWithSHA1), asciiPasswordWide, Fails(),
         Refused(NID_dsaWithSHA1, mac), 0, true},
        {"MAC named dsaWithSHA1-old", MacWrittenAs(NID_sha1, NID_dsaWithSHA1_2), asciiPasswordWide, Fails(),
         Refused(NID_dsaWithSHA1, mac), 0, true},
        {"MAC named ecdsa-with-SHA1", MacWrittenAs(NID_sha1, NID_ecdsa_with_SHA1), asciiPasswordWide, Fails(),
         Refused(NID_ecdsa_with_SHA1, mac), 0, true},
        {"MAC named ecdsa-with-SHA256", MacWrittenAs(NID_sha256, NID_ecdsa_with_SHA256), asciiPasswordWide, Fails(),
         Fails(), 0, true},
    };
}

// The container is set only when the outcome is Opens, and the codes and description only after an
// exception. Starting from Fails means that a CryptographicException with an unexpected code or
// none needs no branch of its own.
struct OpenResult
{
    Outcome outcome = Outcome::Fails;
    boost::shared_ptr<IX509CertificateAndPrivateKey> container;
    std::vector<unsigned long> codes;
    std::string description;
};

// Handlers are tried in order, so an OpenSslCryptographicException is judged by its codes, and the
// second handler sees only other CryptographicException objects. Exceptions of other types leave
// this function and fail the test.
OpenResult Open(const Bytes& bytes, const std::wstring& password)
{
    OpenResult result;
    X509CertificateFactoryOpenSsl factory;
    try
    {
        result.container = factory.MakeCertificateAndPrivateKeyFromDer(View(bytes), password);
        result.outcome = Outcome::Opens;
    }
    catch (const OpenSslCryptographicException& error)
    {
        result.description = error.what();
        // The codes are copied out because the exception object ends with its handler, while
        // CheckOpen looks at them later.
        for (std::uint64_t i = 0; i < error.errorCodeCount; ++i)
        {
            result.codes.push_back(error.errorCodes[i]);
        }
        // Failure is assumed first, and a single refusal anywhere among the codes turns it into
        // Refused.
        result.outcome = Outcome::Fails;
        for (const unsigned long code : result.codes)
        {
            if (FipsMode::IsRefusal(code))
            {
                result.outcome = Outcome::Refused;
            }
        }
    }
    catch (const CryptographicException& error)
    {
        result.description = error.what();
        // The lookup gives null when the exception carries no such code, hence the check before it
        // is dereferenced. ENOENT is the generic 2 named at Incomplete; other codes leave the
        // outcome at Fails.
        const auto* code = boost::get_error_info<TagErrorCode>(error);
        if (code != nullptr && *code == boost::system::error_code(ENOENT, boost::system::generic_category()))
        {
            result.outcome = Outcome::Incomplete;
        }
    }
    return result;
}

// The switch has no default, so a compiler can warn when a new enumerator is left out. The last
// return is reached only by a value outside the enumeration.
const char* OutcomeName(Outcome outcome)
{
    switch (outcome)
    {
    case Outcome::Opens:
        return "opens";
    case Outcome::Refused:
        return "refused";
    case Outcome::Fails:
        return "fails";
    case Outcome::Incomplete:
        return "incomplete";
    }
    return "?";
}

// Switches FIPS mode on for the scope and off again at its end.
class ScopedFipsMode
{
public:
    // The result is kept instead of asserted because the fatal ASSERT_ macros return from the
    // function and cannot be used in a constructor. Users have to assert on enabled themselves, or
    // their checks could run outside FIPS mode.
    ScopedFipsMode() { enabled = FipsMode::Enable(); }
    // Runs on early returns from failed assertions as well. It does not restore an earlier state,
    // so two scopes must not be nested: the inner one would end FIPS mode for the outer one.
    ~ScopedFipsMode() { FipsMode::Disable(); }
    // A copy would switch FIPS mode off at its own end while the first object is still in scope.
    ScopedFipsMode(const ScopedFipsMode&) = delete;
    ScopedFipsMode& operator=(const ScopedFipsMode&) = delete;

    bool enabled = false;
};

// The mode is cleared on both sides of a test, so a test starts outside FIPS mode whatever ran
// before it and leaves nothing switched on for the next.
class X509CertificateAndPrivateKeyOpenSslTest : public ::testing::Test
{
protected:
    void SetUp() override { FipsMode::Disable(); }
    void TearDown() override { FipsMode::Disable(); }
};

// The table of containers, made once for the suite and kept as files.
class ContainerTableTest : public X509CertificateAndPrivateKeyOpenSslTest
{
protected:
    // GoogleTest calls this once, before the first test of the suite, so the containers are made
    // outside the FIPS scopes of the tests and both modes read identical bytes.
    static void SetUpTestSuite()
    {
        folder = std::make_unique<TestFolder>();
        // Comes before the loop because the command-line rows export the shared identity and get
        // only this folder to work with.
        WriteIdentityPem(folder->Path());
        for (ContainerCase& containerCase : Cases())
        {
            // The size is taken before the new entry is added, so row 0 becomes 0.p12 and files[i]
            // belongs to row i. Row names would not do as file names, since some contain a slash,
            // as in "3DES/SHA-1".
            files.push_back(folder->Path() / (std::to_string(files.size()) + ".p12"));
            WriteFile(files.back(), containerCase.make(folder->Path()));
        }
    }

    static void TearDownTestSuite()
    {
        // The static vector outlives the suite. If the suite is run again in the same process, old
        // entries would shift the new files away from their row indexes.
        files.clear();
        folder.reset();
    }

    // A wrong outcome is reported without stopping, and the detailed checks run only when actual
    // and expected outcome agree, which also keeps a null container from being used. A failed
    // ASSERT_ returns from this function only, so the caller's loop goes on to the next row.
    static void CheckOpen(const ContainerCase& containerCase, const Bytes& bytes, const std::wstring& password,
                          const Expected& expected)
    {
        const OpenResult result = Open(bytes, password);
        // Comparing names makes a failure read "opens" against "refused" instead of showing
        // numbers. One side is a std::string so that the text is compared and not two pointers.
        EXPECT_EQ(OutcomeName(expected.outcome), std::string(OutcomeName(result.outcome))) << result.description;
        // Holds for success as well as failure: an error left in the queue could be picked up by
        // the next OpenSSL operation on this thread.
        EXPECT_EQ(0u, ERR_peek_error()) << "errors left in the queue";
        if (result.outcome == Outcome::Refused && expected.outcome == Outcome::Refused)
        {
            std::vector<unsigned long> refusals;
            for (const unsigned long code : result.codes)
            {
                if (FipsMode::IsRefusal(code))
                {
                    refusals.push_back(code);
                }
            }
            ASSERT_FALSE(refusals.empty());
            // The first refusal is the one that counts, which is how the rows with two refused
            // algorithms check the order of reading.
            EXPECT_EQ(OBJ_nid2sn(expected.algorithm), std::string(OBJ_nid2sn(FipsMode::GetRefusedAlgorithm(refusals[0]))));
            EXPECT_EQ(static_cast<int>(expected.use), FipsMode::GetRefusedUse(refusals[0]));
            // Reading has to stop at the first refused algorithm. With an RC4 key and RC2-40
            // certificates, a second and different refusal code would fail here.
            for (const unsigned long code : refusals)
            {
                EXPECT_EQ(refusals[0], code) << "one refusal only";
            }
        }
        if (result.outcome == Outcome::Opens && expected.outcome == Outcome::Opens)
        {
            const Identity& identity = Identity::Shared();
            // The cast gives null if the interface hides another implementation, so it is asserted
            // before use. X509_cmp below returns 0 for equal certificates.
            const auto certificate =
                boost::dynamic_pointer_cast<X509CertificateOpenSsl>(result.container->GetCertificate());
            ASSERT_TRUE(certificate);
            const OpenSslX509Pointer copy(certificate->GetX509Copy());
            EXPECT_EQ(0, X509_cmp(copy.get(), identity.Leaf()));
            const auto key = boost::dynamic_pointer_cast<X509KeyOpenSsl>(result.container->GetPrivateKey());
            ASSERT_TRUE(key);
            const OpenSslEvpPKeyPointer evpKey(key->GetEvpPKey());
            // EVP_PKEY_eq returns 1 for equal keys, 0 for different ones and a negative value when
            // they cannot be compared, so a plain truth test would accept an error.
            EXPECT_EQ(1, EVP_PKEY_eq(evpKey.get(), identity.LeafKey()));
            EXPECT_EQ(containerCase.chainLength > 0, certificate->HasChain());
            const auto chain = certificate->GetChain();
            // Has to be fatal because chain[0] is used next. The leaf is not part of the chain, so
            // a container of two certificates gives 1.
            ASSERT_EQ(static_cast<std::size_t>(containerCase.chainLength), chain.size());
            if (!chain.empty())
            {
                const auto issuer = boost::dynamic_pointer_cast<X509CertificateOpenSsl>(chain[0]);
                ASSERT_TRUE(issuer);
                const OpenSslX509Pointer issuerCopy(issuer->GetX509Copy());
                EXPECT_EQ(0, X509_cmp(issuerCopy.get(), identity.Issuer()));
            }
        }
    }

    static std::unique_ptr<TestFolder> folder;
    static std::vector<boost::filesystem::path> files;
};

std::unique_ptr<TestFolder> ContainerTableTest::folder;
std::vector<boost::filesystem::path> ContainerTableTest::files;

// Reads the same files as the FIPS test below, so a row whose results differ between the two does
// so because of the mode. The trace adds the row's name to failures reported from CheckOpen.
TEST_F(ContainerTableTest, ContainersOpenAsOpenSslOpensThemOutsideFipsMode)
{
    const auto cases = Cases();
    for (std::size_t i = 0; i < cases.size(); ++i)
    {
        SCOPED_TRACE(cases[i].name);
        CheckOpen(cases[i], ReadFileBytes(files[i]), cases[i].password, cases[i].outsideFipsMode);
    }
}

TEST_F(ContainerTableTest, ContainersInFipsModeOpenOrFailAsWithTheFipsModule)
{
    // Lives until the end of the test, so the whole loop runs in FIPS mode.
    const ScopedFipsMode fipsMode;
    ASSERT_TRUE(fipsMode.enabled);
    const auto cases = Cases();
    for (std::size_t i = 0; i < cases.size(); ++i)
    {
        SCOPED_TRACE(cases[i].name);
        CheckOpen(cases[i], ReadFileBytes(files[i]), cases[i].password, cases[i].inFipsMode);
    }
}

// A wrong password fails at the MAC, before any bag is decrypted, so only a refused MAC digest
// still shows as a refusal.
TEST_F(ContainerTableTest, WrongPasswordFailsWithoutRefusalUnlessTheMacDigestIsRefused)
{
    const ScopedFipsMode fipsMode;
    ASSERT_TRUE(fipsMode.enabled);
    const auto cases = Cases();
    for (std::size_t i = 0; i < cases.size(); ++i)
    {
        // Without a MAC a wrong password need not fail, and rows that are not refused in FIPS mode
        // have no refusal that could show up wrongly.
        if (cases[i].inFipsMode.outcome != Outcome::Refused || !cases[i].hasMac)
        {
            continue;
        }
        SCOPED_TRACE(cases[i].name);
        // The "RC2-40 certificate bags" row, refused with the right password, must now simply
        // fail, while "MD5 MAC" must still name MD5.
        const Expected expected = cases[i].inFipsMode.use == mac ? cases[i].inFipsMode : Fails();
        CheckOpen(cases[i], ReadFileBytes(files[i]), L"wrong password", expected);
    }
}

TEST_F(ContainerTableTest, WrongPasswordFailsOutsideFipsMode)
{
    const auto cases = Cases();
    for (std::size_t i = 0; i < cases.size(); ++i)
    {
        // Rows that fail even with their own password would prove nothing. The MAC condition drops
        // "no MAC, NULL password", which does open in this mode.
        if (cases[i].outsideFipsMode.outcome != Outcome::Opens || !cases[i].hasMac)
        {
            continue;
        }
        SCOPED_TRACE(cases[i].name);
        CheckOpen(cases[i], ReadFileBytes(files[i]), L"wrong password", Fails());
    }
}

// What a written container holds, part by part: "data" or "encrypted <scheme>" for each part,
// then "key", "shrouded key <scheme>" or "certificate" for each bag of an unencrypted part.
std::vector<std::string> Describe(const Bytes& der, const char* password)
{
    // d2i_PKCS12 moves the pointer it is given, so it gets a separate cursor. Undecodable bytes
    // give null and thus an empty list, which matches none of the expected ones.
    const unsigned char* cursor = der.data();
    OpenSslPointer<PKCS12, PKCS12_free> container(d2i_PKCS12(nullptr, &cursor, static_cast<long>(der.size())));
    std::vector<std::string> parts;
    if (container == nullptr)
    {
        return parts;
    }
    // The caller owns the returned stack and its elements, which are released after the loop. On
    // failure the stack is null and its count is -1, so the loop does not run.
    STACK_OF(PKCS7)* safes = PKCS12_unpack_authsafes(container.get());
    for (int i = 0; i < sk_PKCS7_num(safes); ++i)
    {
        PKCS7* part = sk_PKCS7_value(safes, i);
        STACK_OF(PKCS12_SAFEBAG)* bags = nullptr;
        if (OBJ_obj2nid(part->type) == NID_pkcs7_encrypted)
        {
            // This names the outer scheme, so any PBES2 part reads as PBES2 and its cipher does
            // not show.
            parts.push_back(std::string("encrypted ") +
                            OBJ_nid2sn(OBJ_obj2nid(part->d.encrypted->enc_data->algorithm->algorithm)));
            // A length of -1 lets OpenSSL measure the password itself. If decryption fails the
            // result is null, and only the part's own entry is listed.
            bags = PKCS12_unpack_p7encdata(part, password, -1);
        }
        else
        {
            parts.push_back("data");
            bags = PKCS12_unpack_p7data(part);
        }
        for (int j = 0; j < sk_PKCS12_SAFEBAG_num(bags); ++j)
        {
            const PKCS12_SAFEBAG* bag = sk_PKCS12_SAFEBAG_value(bags, j);
            switch (PKCS12_SAFEBAG_get_nid(bag))
            {
            case NID_keyBag:
                parts.push_back("key");
                break;
            case NID_pkcs8ShroudedKeyBag:
            {
                const X509_ALGOR* algorithm = nullptr;
                // A get0 call lends a pointer into the bag, so the algorithm must not be freed and
                // is valid only until the bags are released.
                X509_SIG_get0(PKCS12_SAFEBAG_get0_pkcs8(bag), &algorithm, nullptr);
                parts.push_back(std::string("shrouded key ") + OBJ_nid2sn(OBJ_obj2nid(algorithm->algorithm)));
                break;
            }
            case NID_certBag:
                parts.push_back("certificate");
                break;
            default:
                parts.push_back("other");
                break;
            }
        }
        sk_PKCS12_SAFEBAG_pop_free(bags, PKCS12_SAFEBAG_free);
    }
    sk_PKCS7_pop_free(safes, PKCS7_free);
    // Failed unpacking leaves entries in the error queue, which would otherwise reach later checks
    // in the same thread.
    ERR_clear_error();
    return parts;
}

// Copies the content, so the result may outlive the temporary buffer that a writer returns.
Bytes ToBytes(const SimpleBuffer& buffer)
{
    return Bytes(buffer.Data(), buffer.Data() + buffer.Size());
}

// The source container includes the issuer, so that the tests can tell whether a writer drops the
// chain.
boost::shared_ptr<X509CertificateAndPrivateKeyOpenSsl> OpenChainContainer()
{
    ContainerLayout layout = Recipe(tripleDes, tripleDes, NID_sha1);
    layout.withIssuer = true;
    const Bytes der = BuildContainer(layout);
    return X509CertificateAndPrivateKeyOpenSsl::MakeFromDer(View(der), asciiPasswordWide);
}

const std::string tripleDesName = OBJ_nid2sn(NID_pbe_WithSHA1And3_Key_TripleDES_CBC);
const std::string pbes2Name = OBJ_nid2sn(NID_pbes2);

TEST_F(X509CertificateAndPrivateKeyOpenSslTest, WritersProtectAsAskedAndLeaveOutTheChain)
{
    const auto original = OpenChainContainer();
    // Without a chain here, the later check that the written container has none would prove
    // nothing.
    ASSERT_TRUE(boost::dynamic_pointer_cast<X509CertificateOpenSsl>(original->GetCertificate())->HasChain());
    const std::string nonAsciiUtf8 = nonAsciiPassword;

    // The wide password reopens the result and the UTF-8 one lets Describe decrypt it; it is null
    // where nothing is encrypted. For protected containers the parts leave out the certificate
    // bag, which the loop adds.
    struct WriterCase
    {
        std::string name;
        std::function<SimpleBuffer()> write;
        std::wstring password;
        const char* utf8Password;
        std::vector<std::string> parts;
    };
    // The lambdas capture by reference, which is enough because they are called only within this
    // test.
    const std::vector<WriterCase> cases = {
        {"library defaults", [&] { return original->GetAsPkcs12Der(asciiPasswordWide); }, asciiPasswordWide,
         asciiPassword, {"encrypted " + pbes2Name, "data", "shrouded key " + pbes2Name}},
        {"empty password: nothing encrypted", [&] { return original->GetAsPkcs12Der(L""); }, L"", nullptr,
         {"data", "certificate", "data", "key"}},
        {"triple DES", [&] { return original->GetAsPkcs12DerTripleDes(asciiPasswordWide); }, asciiPasswordWide,
         asciiPassword, {"encrypted " + tripleDesName, "data", "shrouded key " + tripleDesName}},
        {"triple DES, empty password", [&] { return original->GetAsPkcs12DerTripleDes(L""); }, L"", nullptr,
         {"data", "certificate", "data", "key"}},
        {"non-ASCII password", [&] { return original->GetAsPkcs12Der(nonAsciiPasswordWide); }, nonAsciiPasswordWide,
         nonAsciiUtf8.c_str(), {"encrypted " + pbes2Name, "data", "shrouded key " + pbes2Name}},
    };
    for (const WriterCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        const Bytes written = ToBytes(c.write());
        std::vector<std::string> expectedParts = c.parts;
        // An encrypted part's bags are listed after it.
        if (expectedParts.size() == 3)
        {
            expectedParts.insert(expectedParts.begin() + 1, "certificate");
        }
        EXPECT_EQ(expectedParts, Describe(written, c.utf8Password));

        const auto reopened = X509CertificateAndPrivateKeyOpenSsl::MakeFromDer(View(written), c.password);
        const auto certificate = boost::dynamic_pointer_cast<X509CertificateOpenSsl>(reopened->GetCertificate());
        EXPECT_FALSE(certificate->HasChain());
        const OpenSslX509Pointer copy(certificate->GetX509Copy());
        EXPECT_EQ(0, X509_cmp(copy.get(), Identity::Shared().Leaf()));
        const OpenSslEvpPKeyPointer key(
            boost::dynamic_pointer_cast<X509KeyOpenSsl>(reopened->GetPrivateKey())->GetEvpPKey());
        EXPECT_EQ(1, EVP_PKEY_eq(key.get(), Identity::Shared().LeafKey()));

        // Declared inside the loop body, so the mode ends with each round and the next container
        // is again written outside FIPS mode.
        const ScopedFipsMode fipsMode;
        ASSERT_TRUE(fipsMode.enabled);
        EXPECT_EQ(Outcome::Opens, Open(written, c.password).outcome);
    }
}

TEST_F(X509CertificateAndPrivateKeyOpenSslTest, WritingWithARefusedAlgorithmIsRefusedInFipsModeOnly)
{
    const auto original = OpenChainContainer();
    // The first NID protects the key and the second the certificates, as the expected parts below
    // show. Writing happens before the FIPS scope begins, since the same call has to throw inside
    // it.
    const Bytes written = ToBytes(original->CreateDer(asciiPasswordWide, NID_pbe_WithSHA1And3_Key_TripleDES_CBC,
                                                      NID_pbe_WithSHA1And40BitRC2_CBC));
    EXPECT_EQ((std::vector<std::string>{"encrypted " + std::string(OBJ_nid2sn(NID_pbe_WithSHA1And40BitRC2_CBC)),
                                        "certificate", "data", "shrouded key " + tripleDesName}),
              Describe(written, asciiPassword));

    const ScopedFipsMode fipsMode;
    ASSERT_TRUE(fipsMode.enabled);
    EXPECT_EQ(Outcome::Refused, Open(written, asciiPasswordWide).outcome);
    try
    {
        original->CreateDer(asciiPasswordWide, NID_pbe_WithSHA1And3_Key_TripleDES_CBC, NID_pbe_WithSHA1And40BitRC2_CBC);
        FAIL() << "written in FIPS mode";
    }
    catch (const OpenSslCryptographicException& error)
    {
        // Fatal, because the first code is read next. The refusal must be that first code and not
        // merely one among several.
        ASSERT_GE(error.errorCodeCount, 1u);
        EXPECT_EQ(NID_rc2_40_cbc, FipsMode::GetRefusedAlgorithm(error.errorCodes[0]));
        EXPECT_EQ(static_cast<int>(FipsAlgorithmUse::CertificateBagEncryption),
                  FipsMode::GetRefusedUse(error.errorCodes[0]));
    }
}

// An error left behind by an earlier, unrelated operation must not turn a wrong password into a
// refusal.
TEST_F(X509CertificateAndPrivateKeyOpenSslTest, EarlierQueuedErrorsAreNotReported)
{
    const Bytes der = BuildContainer(Recipe(aes256, aes256, NID_sha256));
    const ScopedFipsMode fipsMode;
    ASSERT_TRUE(fipsMode.enabled);
    // Open reports Refused if even one code is a refusal, and this container uses only algorithms
    // accepted in FIPS mode. A Refused result could therefore come only from this queued entry, so
    // the reader has to discard older errors before it starts.
    FipsMode::QueueRefusal(NID_md5, FipsAlgorithmUse::SignatureDigest);
    const OpenResult result = Open(der, L"wrong password");
    EXPECT_EQ(Outcome::Fails, result.outcome) << result.description;
}

TEST_F(X509CertificateAndPrivateKeyOpenSslTest, InputTooLargeForTheLibraryIsRejectedBeforeReading)
{
    const std::uint8_t byte = 0x30;
    try
    {
        // The descriptor claims 2147483648 bytes, one more than a signed 32-bit integer can hold,
        // while only one byte exists behind it. The size alone has to cause the rejection, because
        // reading further would leave the variable.
        X509CertificateAndPrivateKeyOpenSsl::MakeFromDer(ConstBufferDescriptor{&byte, std::uint64_t{1} << 31},
                                                         asciiPasswordWide);
        FAIL() << "no exception";
    }
    catch (const CryptographicException& error)
    {
        const auto* code = boost::get_error_info<TagErrorCode>(error);
        ASSERT_NE(nullptr, code);
        EXPECT_EQ(boost::system::error_code(EINVAL, boost::system::generic_category()), *code);
    }
}

TEST(Pkcs12PasswordTest, FormsHandedToOpenSsl)
{
    // A null standard form marks the empty password. The legacy form is expected only for
    // passwords with characters outside ASCII; for the others Legacy() must return null.
    struct Case
    {
        std::wstring password;
        const char* standard;
        bool hasLegacy;
    };
    const Case cases[] = {
        {L"", nullptr, false},
        {L"abc def", "abc def", false},
        {nonAsciiPasswordWide, nonAsciiPassword, true},
        {L"\u00FF", "\xC3\xBF", true},
    };
    for (const Case& c : cases)
    {
        const Pkcs12Password forms(c.password);
        SCOPED_TRACE(c.standard == nullptr ? "empty" : c.standard);
        EXPECT_EQ(c.standard == nullptr, forms.IsEmpty());
        // A std::string cannot be built from a null pointer, so null is mapped to a visible text
        // on both sides, which also makes the comparison go by content.
        EXPECT_EQ(c.standard == nullptr ? std::string("(null)") : std::string(c.standard),
                  forms.Standard() == nullptr ? std::string("(null)") : std::string(forms.Standard()));
        if (c.hasLegacy)
        {
            ASSERT_NE(nullptr, forms.Legacy());
            EXPECT_EQ(LegacyPasswordForm(c.standard), forms.Legacy());
        }
        else
        {
            EXPECT_EQ(nullptr, forms.Legacy());
        }
    }
}

} // namespace
