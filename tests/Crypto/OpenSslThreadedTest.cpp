// Several threads through the OpenSSL layer at once, for the ThreadSanitizer step: containers
// opened in FIPS mode while the mode is switched on again.

#include "Pkcs12Fixtures.h"

#include "Crypto/FipsMode.h"
#include "Pkcs12/IX509CertificateAndPrivateKey.h"
#include "Crypto/OpenSslCryptographicException.h"
#include "Pkcs12/X509CertificateFactoryOpenSsl.h"

#include <gtest/gtest.h>

#include <openssl/err.h>
#include <openssl/objects.h>

#include <atomic>
#include <thread>
#include <vector>

using namespace Torvex::Crypto;
using namespace Torvex::Pkcs12;
using namespace Pkcs12Fixtures;

namespace {

constexpr int ThreadCount = 4;
constexpr int RoundsPerThread = 6;
// The narrow form builds the containers and the wide form opens them, so both must spell the same
// password.
const char* const Password = "Quorvel-threads";
const wchar_t* const PasswordWide = L"Quorvel-threads";

enum class Outcome
{
    Opens,
    Refused,
    Fails,
};

// Sorts the result of one attempt. A single stored code that FipsMode recognises as a refusal is
// enough for Refused, wherever it stands among the codes; other exception types are not caught.
Outcome Open(const Bytes& container)
{
    try
    {
        X509CertificateFactoryOpenSsl().MakeCertificateAndPrivateKeyFromDer(View(container), PasswordWide);
        return Outcome::Opens;
    }
    catch (const OpenSslCryptographicException& error)
    {
        for (std::uint64_t i = 0; i < error.errorCodeCount; ++i)
        {
            if (FipsMode::IsRefusal(error.errorCodes[i]))
            {
                return Outcome::Refused;
            }
        }
        return Outcome::Fails;
    }
}

Bytes Container(Protection protection, int macDigest)
{
    ContainerLayout layout;
    layout.key = protection;
    layout.certificates = protection;
    layout.macDigest = macDigest;
    layout.password = Password;
    return BuildContainer(layout);
}

// Keeps FIPS mode on for a scope and switches it off at the end, even when the test leaves early.
// Copying is barred because a second object would switch it off twice.
class FipsModeOn
{
public:
    FipsModeOn() { EXPECT_TRUE(FipsMode::Enable()); }
    ~FipsModeOn() { FipsMode::Disable(); }
    FipsModeOn(const FipsModeOn&) = delete;
    FipsModeOn& operator=(const FipsModeOn&) = delete;
};

} // namespace

TEST(OpenSslThreaded, ContainersOpenedAtOnceKeepTheirOwnOutcomes)
{
    struct Case
    {
        Bytes container;
        Outcome expected;
    };
    // The containers are built before the mode is switched on, because two of them use algorithms
    // that are expected to be refused under it.
    const std::vector<Case> cases = {
        {Container(Pbes2(NID_aes_256_cbc), NID_sha256), Outcome::Opens},
        {Container(Pbe(NID_pbe_WithSHA1And40BitRC2_CBC), NID_sha1), Outcome::Refused},
        {Container(Pbes2(NID_aes_128_cbc), NID_md5), Outcome::Refused},
        {Container(Pbe(NID_pbe_WithSHA1And3_Key_TripleDES_CBC), NID_sha1), Outcome::Opens},
    };
    const FipsModeOn fipsMode;

    std::atomic<int> mismatches{0};
    std::atomic<bool> done{false};
    // Switching the mode on again runs the self-tests while the others open containers.
    std::thread switcher([&] {
        while (!done.load())
        {
            if (!FipsMode::Enable())
            {
                ++mismatches;
            }
        }
    });
    std::vector<std::thread> openers;
    for (int t = 0; t < ThreadCount; ++t)
    {
        openers.emplace_back([&, t] {
            for (int round = 0; round < RoundsPerThread; ++round)
            {
                // Threads start at different cases: thread 1 opens cases 1, 2, 3, 0, 1, 2. Over 24
                // opens, each case comes up six times.
                const Case& current = cases[static_cast<std::size_t>(t + round) % cases.size()];
                if (Open(current.container) != current.expected)
                {
                    ++mismatches;
                }
                // An error left on this thread's queue must not change the next open, here or elsewhere.
                ERR_raise(ERR_LIB_EVP, ERR_R_INTERNAL_ERROR);
            }
            ERR_clear_error();
        });
    }
    for (std::thread& opener : openers)
    {
        opener.join();
    }
    // Set only after the openers have finished, so the switching overlaps their whole run; the
    // switcher's loop would not end without it.
    done = true;
    switcher.join();
    EXPECT_EQ(0, mismatches.load());
}
