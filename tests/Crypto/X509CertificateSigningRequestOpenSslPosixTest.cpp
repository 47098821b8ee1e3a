/*
 * Makes a certificate signing request in process, writes its DER bytes to a file and has the
 * `openssl` program parse it and check its signature, so that a separate process judges the
 * result.
 */
#include "X509TestSupport.h"

#include "Support/FileContents.h"
#include "Support/RunChild.h"
#include "Support/TestFolder.h"
#include "Crypto/X509CertificateSigningRequestOpenSsl.h"
#include "Crypto/X509KeyOpenSsl.h"

#include <boost/tuple/tuple.hpp>

#include <gtest/gtest.h>

using namespace Torvex::Crypto;
using namespace Torvex::Crypto::Test;
using namespace Torvex::Test;

namespace {

TEST(X509CertificateSigningRequestOpenSslPosixTest, TheCommandLineToolReadsAndVerifiesAMadeRequest)
{
    const auto made = X509CertificateSigningRequestOpenSsl::Make(L"Short Name");
    ASSERT_NE(nullptr, boost::get<0>(made));
    TestFolder folder;
    const auto file = folder.Path() / "request.der";
    WriteFile(file, ToBytes(boost::get<0>(made)->GetAsDerImpl()));
    const ChildResult result =
        RunChild("openssl", {"req", "-inform", "DER", "-in", file.string(), "-verify", "-noout", "-subject"});
    EXPECT_EQ(0, result.exitCode) << result.errors;
    // The match includes the spaces around the equals sign, so it depends on how the installed
    // tool prints names.
    EXPECT_NE(std::string::npos, result.output.find("CN = Short Name")) << result.output;
}

} // namespace
