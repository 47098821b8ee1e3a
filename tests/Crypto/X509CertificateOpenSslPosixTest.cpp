/*
 * Runs the openssl tool as a child process to make self-signed P-256 certificates in a test
 * folder, then loads the resulting files through X509CertificateOpenSsl. Each test first requires
 * exit code 0, since the files read afterwards exist only if the tool succeeded. The loaded object
 * is then compared with the tool's output: its names with the subject that was requested, its DER
 * with the bytes in the file.
 */
#include "X509TestSupport.h"

#include "Support/FileContents.h"
#include "Support/RunChild.h"
#include "Support/TestFolder.h"
#include "Crypto/X509CertificateOpenSsl.h"

#include <gtest/gtest.h>

#include <openssl/err.h>
#include <openssl/objects.h>

#include <fstream>
#include <string>

using namespace Torvex::Crypto;
using namespace Torvex::Crypto::Test;
using namespace Torvex::Test;

namespace {

// Certificates written by the openssl command line tool.
class X509CertificateOpenSslPosixTest : public ::testing::Test
{
protected:
    // OpenSSL's error queue belongs to the thread and outlives a single call, so it is emptied on
    // both sides of a test.
    void SetUp() override { ERR_clear_error(); }
    void TearDown() override { ERR_clear_error(); }
};

TEST_F(X509CertificateOpenSslPosixTest, BmpStringNameWrittenByTheCommandLineTool)
{
    // "pkix" lets the tool choose only PrintableString or BMPString, so a non-ASCII name
    // becomes a BMPString.
    TestFolder folder;
    const auto config = folder.Path() / "req.cnf";
    {
        // The inner block destroys the stream, which flushes and closes the file before the tool
        // opens it.
        std::ofstream stream(config.string());
        stream << "[req]\ndistinguished_name = dn\nstring_mask = pkix\nprompt = no\n[dn]\n";
    }
    const auto certificateFile = folder.Path() / "certificate.der";
    const auto keyFile = folder.Path() / "key.pem";
    // -utf8 makes the tool read the -subj bytes as UTF-8, so C3 BC becomes U+00FC and E2 82 AC
    // becomes U+20AC.
    ASSERT_EQ(0, RunChild("openssl", {"req", "-x509", "-utf8", "-config", config.string(), "-newkey", "ec", "-pkeyopt",
                                      "ec_paramgen_curve:P-256", "-nodes", "-keyout", keyFile.string(), "-subj",
                                      "/O=Example/CN=Z\xC3\xBCrich \xE2\x82\xAC", "-days", "1", "-outform", "DER", "-out",
                                      certificateFile.string()})
                     .exitCode);
    const Bytes der = ReadFileBytes(certificateFile);
    const auto certificate = X509CertificateOpenSsl::MakeFromDer(View(der));

    const detail::OpenSslX509Pointer copy(certificate->GetX509Copy());
    const X509_NAME* subject = X509_get_subject_name(copy.get());
    // Starting at -1 makes the search begin with the first entry of the name.
    const X509_NAME_ENTRY* entry = X509_NAME_get_entry(subject, X509_NAME_get_index_by_NID(subject, NID_commonName, -1));
    // Without this check the test could pass on another string type and never exercise the
    // BMPString conversion.
    ASSERT_EQ(V_ASN1_BMPSTRING, ASN1_STRING_type(X509_NAME_ENTRY_get_data(entry)));
    EXPECT_EQ(L"Z\u00FCrich \u20AC", certificate->GetSubjectCommonName());
    // The certificate is self-signed, so its issuer name is the subject name.
    EXPECT_EQ(L"Z\u00FCrich \u20AC", certificate->GetIssuerCommonName());
    EXPECT_EQ(der, ToBytes(certificate->GetAsDerImpl()));
}

TEST_F(X509CertificateOpenSslPosixTest, PemAndDerFilesOfTheCommandLineToolAgree)
{
    TestFolder folder;
    const auto pemFile = folder.Path() / "certificate.pem";
    const auto derFile = folder.Path() / "certificate.der";
    const auto keyFile = folder.Path() / "key.pem";
    ASSERT_EQ(0, RunChild("openssl", {"req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:P-256", "-nodes",
                                      "-keyout", keyFile.string(), "-subj", "/CN=Command Line/O=Example", "-days", "1",
                                      "-out", pemFile.string()})
                     .exitCode);
    // Converts the certificate just written instead of making another one, because a second run
    // would have a new key and so other bytes.
    ASSERT_EQ(0, RunChild("openssl", {"x509", "-in", pemFile.string(), "-outform", "DER", "-out", derFile.string()}).exitCode);
    const Bytes pem = ReadFileBytes(pemFile);
    const Bytes der = ReadFileBytes(derFile);

    const auto fromPem = X509CertificateOpenSsl::MakeFromPem(std::string(pem.begin(), pem.end()));
    const auto fromDer = X509CertificateOpenSsl::MakeFromDer(View(der));
    EXPECT_EQ(L"Command Line", fromPem->GetSubjectCommonName());
    EXPECT_EQ(der, ToBytes(fromPem->GetAsDerImpl()));
    EXPECT_EQ(der, ToBytes(fromDer->GetAsDerImpl()));
}

} // namespace
