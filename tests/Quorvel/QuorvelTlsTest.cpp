// quorvel -tls end to end, under both standards: keys and certificates made in-process, written as
// PKCS#12 files that each standard's reading opens (a classic MAC for FIPS 140-2, PBMAC1 for
// FIPS 140-3, AES everywhere), so that the answer rests on the TLS judgement alone. What OpenSSL
// 3.5's s_server and s_client do with the same credentials is measured by scripts/tls-compare.sh.
#include "Pkcs12/Pkcs12Converter.h"
#include "Support/BuildFile.h"
#include "Support/FileContents.h"
#include "Support/RunChild.h"
#include "Support/TestFolder.h"
#include "Tls/TlsCredentials.h"
#include "Crypto/Pkcs12Fixtures.h"

#include <gtest/gtest.h>

#include <openssl/evp.h>
#include <openssl/pkcs12.h>
#include <openssl/x509.h>

#include <algorithm>
#include <ctime>
#include <functional>
#include <ostream>
#include <stdexcept>
#include <string>
#include <vector>

using namespace Torvex::Test;
using namespace Torvex::Tls::Test;
using Torvex::Crypto::FipsStandard;

namespace {

const std::string Password = "Tls-Passw0rd";

// The credentials' validity is set around the time the tool reads the clock.
long Now()
{
    return static_cast<long>(std::time(nullptr) - TestNow());
}

CertificateRequest Request(const char* key, const EVP_MD* digest = EVP_sha256())
{
    CertificateRequest request;
    request.commonName = "server.example";
    request.subjectKey = SharedKey(key);
    request.digest = digest;
    request.validFrom = Now() - 86400;
    request.validTo = Now() + 30L * 86400;
    return request;
}

Credentials SelfSigned(CertificateRequest request)
{
    Credentials credentials;
    credentials.key = request.subjectKey;
    credentials.leaf = MakeCertificate(request);
    return credentials;
}

// `leaf` issued by a root (held by the file) through an intermediate (held when `held`).
Credentials Issued(CertificateRequest leaf, const char* rootKey = "rsa:2048", bool throughIntermediate = false,
                   bool held = true)
{
    CertificateRequest root = Request(rootKey);
    root.commonName = "Test Root";
    root.certificateAuthority = true;
    CertificatePointer rootCertificate = MakeCertificate(root);
    CertificatePointer intermediate;
    CertificateRequest middle = Request("ec:P-256");
    if (throughIntermediate)
    {
        middle.commonName = "Test Intermediate";
        middle.certificateAuthority = true;
        middle.issuer = rootCertificate.get();
        middle.issuerKey = root.subjectKey;
        intermediate = MakeCertificate(middle);
    }
    leaf.issuer = throughIntermediate ? intermediate.get() : rootCertificate.get();
    leaf.issuerKey = throughIntermediate ? middle.subjectKey : root.subjectKey;
    Credentials credentials;
    credentials.key = leaf.subjectKey;
    credentials.leaf = MakeCertificate(leaf);
    if (throughIntermediate && held)
    {
        credentials.Add(std::move(intermediate));
    }
    credentials.Add(std::move(rootCertificate));
    return credentials;
}

CertificateRequest WithUsage(CertificateRequest request, const std::string& keyUsage,
                             const std::string& extendedKeyUsage = "")
{
    request.keyUsage = keyUsage;
    request.extendedKeyUsage = extendedKeyUsage;
    return request;
}

CertificateRequest ValidBetween(CertificateRequest request, long from, long to)
{
    request.validFrom = Now() + from;
    request.validTo = Now() + to;
    return request;
}

// The file a product of `standard` opens: the credentials as OpenSSL's PKCS12_create writes them,
// converted as /convert does, with quick derivations.
Pkcs12Fixtures::Bytes Write(const Credentials& credentials, FipsStandard standard)
{
    const Torvex::Crypto::detail::OpenSslPkcs12Pointer created(
        PKCS12_create(Password.c_str(), nullptr, credentials.key, credentials.leaf.get(), credentials.others.get(),
                      NID_aes_256_cbc, NID_aes_256_cbc, 2048, 2048, 0));
    if (created == nullptr)
    {
        throw std::runtime_error("fixture: PKCS12_create failed");
    }
    const Pkcs12Fixtures::Bytes original = Pkcs12Fixtures::Encode(created.get());
    const std::wstring password(Password.begin(), Password.end());
    const Torvex::Core::SimpleBuffer converted = Torvex::Pkcs12::Pkcs12Converter::Convert(
        Torvex::Core::ConstBufferDescriptor{original.data(), original.size()}, password, password, standard, 2048);
    return Pkcs12Fixtures::Bytes(converted.Data(), converted.Data() + converted.Size());
}

struct TlsCase
{
    const char* name;
    std::function<Credentials()> make;
    // The answers under FIPS 140-2 and 140-3, and words the reason holds when one is 1.
    int fips1402;
    int fips1403;
    const char* finding;
};

void PrintTo(const TlsCase& c, std::ostream* stream)
{
    *stream << c.name;
}

const TlsCase TlsCases[] = {
    {"Rsa2048", [] { return SelfSigned(Request("rsa:2048")); }, 0, 0, ""},
    // The 1.0.2 module's RSA signing of a SHA-256 handshake digest does not fit a 512-bit key.
    {"Rsa512", [] { return SelfSigned(Request("rsa:512")); }, 1, 1, "the key can sign a TLS server handshake"},
    {"Rsa1024", [] { return SelfSigned(Request("rsa:1024")); }, 0, 1, "the key can sign a TLS server handshake"},
    {"EcP256", [] { return SelfSigned(Request("ec:P-256")); }, 0, 0, ""},
    {"EcP256Explicit", [] { return SelfSigned(Request("ec-explicit:P-256")); }, 0, 0, ""},
    {"EcP192", [] { return SelfSigned(Request("ec:P-192")); }, 0, 1, "the key can sign a TLS server handshake"},
    {"EcP224", [] { return SelfSigned(Request("ec:P-224")); }, 0, 1, "the key can sign a TLS server handshake"},
    {"Dsa1024", [] { return SelfSigned(Request("dsa:1024")); }, 0, 1, "the key can sign a TLS server handshake"},
    // 1.0.2's module did not load EdDSA or RSA-PSS keys at all; 3.5's provider serves with them.
    {"Ed25519", [] { return SelfSigned(Request("ed25519", nullptr)); }, 2, 0, ""},
    {"RsaPss", [] { return SelfSigned(Request("rsa-pss:2048")); }, 2, 0, ""},
    {"LeafSignedWithMd5", [] { return Issued(Request("rsa:2048", EVP_md5())); }, 1, 1,
     "signature digests and issuer keys are strong enough"},
    {"LeafSignedWithSha1", [] { return Issued(Request("rsa:2048", EVP_sha1())); }, 0, 1,
     "signature digests and issuer keys are strong enough"},
    {"IssuerKeyRsa1024", [] { return Issued(Request("rsa:2048"), "rsa:1024"); }, 0, 1,
     "signature digests and issuer keys are strong enough"},
    {"Expired", [] { return SelfSigned(ValidBetween(Request("rsa:2048"), -60L * 86400, -3600)); }, 1, 1,
     "the certificate is valid now"},
    {"NotYetValid", [] { return SelfSigned(ValidBetween(Request("rsa:2048"), 3600, 30L * 86400)); }, 1, 1,
     "the certificate is valid now"},
    {"KeyUsageNonRepudiationOnly", [] { return Issued(WithUsage(Request("rsa:2048"), "critical,nonRepudiation")); },
     1, 1, "keyUsage allows a TLS server"},
    // RSA key transport is gone; ECDHE-RSA still signs with the key.
    {"KeyUsageKeyEnciphermentRsa", [] { return Issued(WithUsage(Request("rsa:2048"), "critical,keyEncipherment")); },
     0, 0, ""},
    {"ExtendedKeyUsageClientOnly", [] { return Issued(WithUsage(Request("rsa:2048"), "", "clientAuth")); }, 1, 1,
     "extendedKeyUsage allows a TLS server"},
    {"WithIntermediate", [] { return Issued(Request("rsa:2048"), "rsa:2048", true); }, 0, 0, ""},
    {"MissingIntermediate", [] { return Issued(Request("rsa:2048"), "rsa:2048", true, false); }, 1, 1,
     "the file holds the chain up to a self-signed certificate"},
};

class QuorvelTlsTest : public ::testing::TestWithParam<TlsCase>
{
protected:
    ChildResult Run(const std::vector<std::string>& arguments) const
    {
        ChildResult result = RunChild(BuildFile(QUORVEL_PROGRAM), arguments,
                                      ChildOptions{{{"TORVEX_CONFIG", (folder.Path() / "torvex.conf").string()}}, ""});
        for (std::string* text : {&result.output, &result.errors})
        {
            text->erase(std::remove(text->begin(), text->end(), '\r'), text->end());
        }
        return result;
    }

    const TestFolder folder;
};

// The text answer and the JSON one agree: the exit code, a "tls" object whose readiness matches,
// and a reason that names the failing check.
TEST_P(QuorvelTlsTest, AnswersAsAFipsModeTlsServerWould)
{
    const TlsCase& c = GetParam();
    const Credentials credentials = c.make();
    for (const FipsStandard standard : {FipsStandard::Fips1402, FipsStandard::Fips1403})
    {
        const bool fips1403 = standard == FipsStandard::Fips1403;
        SCOPED_TRACE(fips1403 ? "FIPS 140-3" : "FIPS 140-2");
        const int expected = fips1403 ? c.fips1403 : c.fips1402;
        const std::string file = (folder.Path() / (fips1403 ? "1403.pfx" : "1402.pfx")).make_preferred().string();
        WriteFile(file, Write(credentials, standard));
        std::vector<std::string> arguments{"/validate", "-tls", "-explain", file, Password};
        if (fips1403)
        {
            arguments.insert(arguments.begin() + 1, "-fips140-3");
        }
        const ChildResult result = Run(arguments);
        EXPECT_EQ(expected, result.exitCode) << result.output << result.errors;
        if (expected == 1)
        {
            EXPECT_NE(std::string::npos, result.errors.find("a TLS server in FIPS mode cannot serve with it: "))
                << result.errors;
            EXPECT_NE(std::string::npos, result.errors.find(c.finding)) << result.errors;
            EXPECT_NE(std::string::npos, result.output.find("TLS: " + std::string(c.finding))) << result.output;
        }
        if (expected == 0)
        {
            EXPECT_EQ("", result.errors);
            EXPECT_EQ(std::string::npos, result.output.find(": fails (")) << result.output;
        }
        arguments.insert(arguments.begin() + 1, "-json");
        const ChildResult json = Run(arguments);
        EXPECT_EQ(expected, json.exitCode) << json.output;
        if (expected != 2)
        {
            EXPECT_NE(std::string::npos, json.output.find(expected == 0 ? "\"ready\":true" : "\"ready\":false"))
                << json.output;
            EXPECT_NE(std::string::npos, json.output.find("\"daysUntilExpiry\":")) << json.output;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Credentials, QuorvelTlsTest, ::testing::ValuesIn(TlsCases),
                         [](const ::testing::TestParamInfo<TlsCase>& param) { return std::string(param.param.name); });

} // namespace
