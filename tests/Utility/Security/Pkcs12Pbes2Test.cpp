/*
 * Builds PBES2 algorithm identifiers with OpenSSL and checks what Pkcs12Pbes2 reads out of their
 * parameters. Each case pairs a factory with the values expected back, and one parameterized test
 * goes through them in stages: completeness, then the cipher, then the PBKDF2 fields. A case that
 * cannot be decoded further ends at that stage, and its later values are not compared.
 */
#include "Utility/Security/OpenSslPointer.h"
#include "Utility/Security/Pkcs12Pbes2.h"

#include <gtest/gtest.h>

#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/objects.h>
#include <openssl/x509.h>

#include <functional>
#include <string>

using Torvex::Utility::Security::Pkcs12Pbes2;
using Torvex::Utility::Security::detail::OpenSslAlgorithmPointer;

namespace {

unsigned char Pbes2Salt[] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};

OpenSslAlgorithmPointer Pbes2(int cipher, int prf, int iterations)
{
    // A null IV makes OpenSSL generate a random one, so no case compares the IV; the salt is fixed
    // so that it can be compared.
    return OpenSslAlgorithmPointer(PKCS5_pbe2_set_iv(EVP_get_cipherbynid(cipher), iterations, Pbes2Salt,
                                                     static_cast<int>(sizeof Pbes2Salt), nullptr, prf));
}

// The PBES2 identifier with its parameters replaced by `type` holding nothing or an INTEGER.
OpenSslAlgorithmPointer Pbes2Holding(int type)
{
    OpenSslAlgorithmPointer algorithm(X509_ALGOR_new());
    ASN1_INTEGER* integer = type == V_ASN1_INTEGER ? ASN1_INTEGER_new() : nullptr;
    // On success the identifier owns the integer, so it is not freed here. V_ASN1_UNDEF leaves the
    // parameter pointer null, and the test passes that null on to Pkcs12Pbes2.
    X509_ALGOR_set0(algorithm.get(), OBJ_nid2obj(NID_pbes2), type, integer);
    return algorithm;
}

struct Pbes2Case
{
    const char* name;
    std::function<OpenSslAlgorithmPointer()> make;
    bool complete;
    int cipher;
    bool pbkdf2;
    // With PBKDF2: the PRF as the identifier holds it (NID_undef when absent) and as it counts.
    int writtenPrf;
    int prf;
    long iterations;
};

class Pkcs12Pbes2Test : public ::testing::TestWithParam<Pbes2Case>
{
protected:
    // The OpenSSL error queue belongs to the thread, so errors left by a failed decode would
    // otherwise still be there for the next test.
    void TearDown() override { ERR_clear_error(); }
};

TEST_P(Pkcs12Pbes2Test, DecodesWhatTheIdentifierHolds)
{
    const Pbes2Case& c = GetParam();
    const OpenSslAlgorithmPointer algorithm = c.make();
    ASSERT_NE(nullptr, algorithm);
    Pkcs12Pbes2 parameters(algorithm->parameter);
    ASSERT_EQ(c.complete, parameters.Complete());
    if (!c.complete)
    {
        EXPECT_FALSE(parameters.DecodePbkdf2());
        return;
    }
    EXPECT_EQ(c.cipher, OBJ_obj2nid(parameters.Encryption()->algorithm));
    ASSERT_EQ(c.pbkdf2, parameters.DecodePbkdf2());
    if (!c.pbkdf2)
    {
        return;
    }
    // Prf() is null when the identifier leaves the PRF out, while PrfNid() still reports the
    // default that applies.
    EXPECT_EQ(c.writtenPrf, parameters.Prf() == nullptr ? NID_undef : OBJ_obj2nid(parameters.Prf()->algorithm));
    EXPECT_EQ(c.prf, parameters.PrfNid());
    EXPECT_EQ(c.iterations, ASN1_INTEGER_get(parameters.IterationCount()));
    ASSERT_NE(nullptr, parameters.Salt());
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(Pbes2Salt), sizeof Pbes2Salt),
              std::string(reinterpret_cast<const char*>(ASN1_STRING_get0_data(parameters.Salt())),
                          static_cast<std::size_t>(ASN1_STRING_length(parameters.Salt()))));
}

INSTANTIATE_TEST_SUITE_P(
    Identifiers, Pkcs12Pbes2Test,
    ::testing::Values(
        Pbes2Case{"Aes256Sha256", [] { return Pbes2(NID_aes_256_cbc, NID_hmacWithSHA256, 2048); }, true,
                  NID_aes_256_cbc, true, NID_hmacWithSHA256, NID_hmacWithSHA256, 2048},
        // OpenSSL leaves the default PRF out; it still counts as hmacWithSHA1.
        Pbes2Case{"DefaultPrf", [] { return Pbes2(NID_aes_128_cbc, NID_hmacWithSHA1, 1); }, true, NID_aes_128_cbc,
                  true, NID_undef, NID_hmacWithSHA1, 1},
        Pbes2Case{"Scrypt",
                  [] {
                      // Without a salt or an IV OpenSSL makes random ones. The cipher is still
                      // readable, so the identifier is complete, but DecodePbkdf2() must return
                      // false for another key derivation.
                      return OpenSslAlgorithmPointer(
                          PKCS5_pbe2_set_scrypt(EVP_aes_256_cbc(), nullptr, 0, nullptr, 1024, 8, 1));
                  },
                  true, NID_aes_256_cbc, false, NID_undef, NID_undef, 0},
        Pbes2Case{"NoParameters", [] { return Pbes2Holding(V_ASN1_UNDEF); }, false, NID_undef, false, NID_undef,
                  NID_undef, 0},
        Pbes2Case{"ParametersNotASequence", [] { return Pbes2Holding(V_ASN1_INTEGER); }, false, NID_undef, false,
                  NID_undef, NID_undef, 0}),
    [](const ::testing::TestParamInfo<Pbes2Case>& param) { return std::string(param.param.name); });

} // namespace
