/*
 * Lets four threads work on one RSA key object and one certificate object and compares their
 * results with those the main thread computed beforehand. In every round a thread signs, encrypts,
 * verifies, decrypts and reads the certificate back. A round that differs raises an atomic
 * counter, which the main thread checks once all threads have been joined.
 */
#include "X509TestSupport.h"

#include "Crypto/X509CertificateOpenSsl.h"
#include "Crypto/X509KeyOpenSsl.h"

#include <boost/make_shared.hpp>

#include <gtest/gtest.h>

#include <openssl/err.h>

#include <atomic>
#include <thread>
#include <vector>

using namespace Torvex::Crypto;
using namespace Torvex::Crypto::Test;

// One key object and one certificate object used by several threads at once: every operation
// makes its own OpenSSL contexts, so the results are those of a single thread.
TEST(X509KeyOpenSslThreadsTest, SharedObjectsGiveTheSameResultsOnEveryThread)
{
    EVP_PKEY* raw = SharedRsaKey(0);
    // SharedRsaKey keeps its own reference, so the pointer built from raw below needs a second one
    // to release.
    ASSERT_EQ(1, EVP_PKEY_up_ref(raw));
    const auto key = boost::make_shared<X509KeyOpenSsl>(detail::OpenSslEvpPKeyPointer(raw));
    const Bytes certificateDer = ToDer(MakeSelfSigned(raw, "Shared").get());
    const auto certificate = X509CertificateOpenSsl::MakeFromDer(View(certificateDer));
    const Bytes data = {'s', 'h', 'a', 'r', 'e', 'd'};
    // Comparing with this one signature relies on signing being deterministic: same key, hash and
    // data, same bytes.
    const Bytes expectedSignature =
        ToBytes(key->GenerateSignatureDerImpl(CryptographicHashAlgorithmType::Sha256, View(data)));

    std::atomic<int> failures(0);
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
    {
        threads.emplace_back([&] {
            for (int i = 0; i < 20; ++i)
            {
                const Bytes signature =
                    ToBytes(key->GenerateSignatureDerImpl(CryptographicHashAlgorithmType::Sha256, View(data)));
                // The envelope is not compared with an earlier one; what counts is that it
                // decrypts back to the data.
                const Bytes envelope = ToBytes(key->EncryptImpl(View(data)));
                const bool ok = signature == expectedSignature
                                && key->VerifySignatureDerImpl(CryptographicHashAlgorithmType::Sha256, View(data),
                                                               View(signature))
                                && ToBytes(key->DecryptImpl(View(envelope))) == data
                                && key->VerifyCertificateDer(View(certificateDer)) != nullptr
                                && certificate->GetSubjectCommonName() == L"Shared"
                                && ToBytes(certificate->GetAsDerImpl()) == certificateDer;
                if (!ok)
                {
                    ++failures;
                }
            }
            // OpenSSL keeps its error queue per thread, so it has to be emptied here, on the
            // thread that filled it.
            ERR_clear_error();
        });
    }
    // The threads hold references to this function's locals, so all must end before the count is
    // read and the locals go.
    for (std::thread& thread : threads)
    {
        thread.join();
    }
    EXPECT_EQ(0, failures.load());
}
