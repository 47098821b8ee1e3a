#pragma once

#include "Crypto/FipsKnownAnswerTest.h"

#include <vector>

namespace Torvex { namespace Crypto {

// The known-answer tests that switching FIPS mode on runs: SHA-1, SHA-256, HMAC-SHA-1,
// AES-256-CBC, three-key triple DES, PBKDF2 and the PKCS#12 key derivation, with vectors from
// their standards (FIPS 180, RFC 2202, SP 800-38A, SP 800-67, RFC 6070, PKCS#12).
class FipsSelfTest
{
public:
    static std::vector<FipsKnownAnswerTest> StandardTests();

    // Runs the tests in order and stops at the first failure, which is queued on OpenSSL's error
    // queue (our library, reason "known-answer self test failed", the test's name as data).
    static bool Run(const std::vector<FipsKnownAnswerTest>& tests);
};

}} // namespace Torvex::Crypto
