// The finished program on files that the FIPS 140-2 module of OpenSSL 1.0.2 could not use although
// every algorithm in them passes the policy's tables: keys on curves the module lacks, AES key wrap
// under PBES2, attributes on which 1.0.2 crashed, and PBES2 under a MAC made without a password.
// The containers are made in-process with OpenSSL 3.
#include "Crypto/OpenSslPointer.h"
#include "Crypto/Pkcs12Fixtures.h"
#include "Support/FileContents.h"
#include "Support/RunChild.h"
#include "Support/TestFolder.h"

#include <boost/filesystem.hpp>
#include <gtest/gtest.h>

#include <openssl/core_names.h>
#include <openssl/evp.h>
#include <openssl/pkcs12.h>
#include <openssl/x509.h>

#include <cstdlib>
#include <functional>
#include <memory>
#include <ostream>
#include <stdexcept>
#include <string>
#include <vector>

using Torvex::Crypto::detail::OpenSslPointer;

namespace fs = boost::filesystem;
using namespace Torvex::Test;
using namespace Pkcs12Fixtures;

namespace {

const std::string Password = "Differences-Passw0rd";
const char* const ResultLines[] = {
    "Certificate validated successfully and is compliant\n",
    "Certificate is not FIPS 140-2 compliant\n",
    "Could not validate certificate, possibly invalid format or wrong passphrase\n",
};

template <class T>
T* Require(T* value, const char* what)
{
    if (value == nullptr)
    {
        throw std::runtime_error(std::string("fixture: ") + what + " failed");
    }
    return value;
}

void Require(int result, const char* what)
{
    if (result <= 0)
    {
        throw std::runtime_error(std::string("fixture: ") + what + " failed");
    }
}

// A key on the named curve ("SM2" for an SM2 key), its parameters written in full when
// `explicitParameters`, in a certificate that the fixture issuer signs, both encrypted with AES.
Bytes CurveContainer(const char* curve, bool explicitParameters)
{
    const OpenSslEvpPKeyPointer key(std::string(curve) == "SM2" ? EVP_PKEY_Q_keygen(nullptr, nullptr, "SM2")
                                                                : EVP_PKEY_Q_keygen(nullptr, nullptr, "EC", curve));
    Require(key.get(), "curve key");
    if (explicitParameters)
    {
        Require(EVP_PKEY_set_utf8_string_param(key.get(), OSSL_PKEY_PARAM_EC_ENCODING,
                                               OSSL_PKEY_EC_ENCODING_EXPLICIT),
                "explicit parameters");
    }
    const Identity& identity = Identity::Shared();
    const OpenSslX509Pointer certificate(Require(X509_new(), "X509_new"));
    Require(X509_set_version(certificate.get(), 2), "version");
    Require(ASN1_INTEGER_set(X509_get_serialNumber(certificate.get()), 7), "serial");
    Require(X509_gmtime_adj(X509_getm_notBefore(certificate.get()), 0), "notBefore");
    Require(X509_gmtime_adj(X509_getm_notAfter(certificate.get()), 3600L * 24), "notAfter");
    Require(X509_set_pubkey(certificate.get(), key.get()), "public key");
    Require(X509_NAME_add_entry_by_txt(X509_get_subject_name(certificate.get()), "CN", MBSTRING_UTF8,
                                       reinterpret_cast<const unsigned char*>("curve.test"), -1, -1, 0),
            "subject");
    Require(X509_set_issuer_name(certificate.get(), X509_get_subject_name(identity.Issuer())), "issuer");
    Require(X509_sign(certificate.get(), identity.IssuerKey(), EVP_sha256()), "sign");
    const OpenSslPointer<PKCS12, PKCS12_free> container(
        Require(PKCS12_create(Password.c_str(), nullptr, key.get(), certificate.get(), nullptr, NID_aes_256_cbc,
                              NID_aes_256_cbc, 2048, 2048, 0),
                "PKCS12_create"));
    Require(PKCS12_set_mac(container.get(), Password.c_str(), -1, nullptr, 0, 2048, EVP_sha256()), "MAC");
    return Encode(container.get());
}

// The fixture's leaf and key, the certificate bag carrying `attribute` as a BOOLEAN of `value`.
Bytes BooleanAttributeContainer(int attribute, bool value)
{
    const Identity& identity = Identity::Shared();
    STACK_OF(PKCS12_SAFEBAG)* rawBags = nullptr;
    PKCS12_SAFEBAG* certificateBag = PKCS12_add_cert(&rawBags, identity.Leaf());
    const Torvex::Crypto::detail::OpenSslSafeBagStackPointer bags(rawBags);
    Require(certificateBag, "certificate bag");
    const unsigned char placeholder = 1;
    Require(PKCS12_add1_attr_by_NID(certificateBag, attribute, V_ASN1_OCTET_STRING, &placeholder, 1), "attribute");
    // The library hands the value out read-only; it is turned into a BOOLEAN in place on purpose.
    ASN1_TYPE* typed = const_cast<ASN1_TYPE*>(Require(PKCS12_SAFEBAG_get0_attr(certificateBag, attribute), "value"));
    ASN1_TYPE_set(typed, V_ASN1_BOOLEAN, value ? typed : nullptr);
    Require(PKCS12_add_key(&rawBags, identity.LeafKey(), 0, 2048, NID_aes_256_cbc, Password.c_str()), "key bag");

    STACK_OF(PKCS7)* rawParts = nullptr;
    Require(PKCS12_add_safe(&rawParts, bags.get(), -1, 0, nullptr), "part");
    const Torvex::Crypto::detail::OpenSslPkcs7StackPointer parts(rawParts);
    const OpenSslPointer<PKCS12, PKCS12_free> container(Require(PKCS12_add_safes(parts.get(), 0), "safes"));
    Require(PKCS12_set_mac(container.get(), Password.c_str(), -1, nullptr, 0, 2048, EVP_sha256()), "MAC");
    return Encode(container.get());
}

ContainerLayout Layout(const Protection& key, const Protection& certificates, const char* password)
{
    ContainerLayout layout;
    layout.key = key;
    layout.certificates = certificates;
    layout.password = password;
    return layout;
}

struct DifferenceCase
{
    const char* name;
    std::function<Bytes()> make;
    // The password line given on standard input.
    std::string password;
    int exitCode;
    const char* reason;  // after "quorvel: <file>: "; nullptr for none
};

const std::string Absent =
    "the MAC was made without a password, and FIPS mode's PBKDF2 takes no absent password";

const DifferenceCase DifferenceCases[] = {
    // The module's curves open, named or given in full.
    {"NistCurveNamed", [] { return CurveContainer("P-256", false); }, Password, 0, nullptr},
    {"NistCurveExplicit", [] { return CurveContainer("P-384", true); }, Password, 0, nullptr},
    // Any other curve is one the module's key decoder could not build.
    {"BrainpoolP256Named", [] { return CurveContainer("brainpoolP256r1", false); }, Password, 2,
     "private key on a curve that FIPS mode does not have: brainpoolP256r1"},
    {"BrainpoolP384Explicit", [] { return CurveContainer("brainpoolP384r1", true); }, Password, 2,
     "private key on a curve that FIPS mode does not have: brainpoolP384r1"},
    {"Sm2", [] { return CurveContainer("SM2", false); }, Password, 2,
     "private key on a curve that FIPS mode does not have: SM2"},
    // secp256k1 was no curve of the module's list, but its key decoder built it all the same.
    {"Secp256k1Named", [] { return CurveContainer("secp256k1", false); }, Password, 0, nullptr},
    {"Secp256k1Explicit", [] { return CurveContainer("secp256k1", true); }, Password, 0, nullptr},
    // AES key wrap under PBES2 is refused like any cipher without the module's flag; key wrap
    // with padding came after 1.0.2, which did not know it.
    {"Aes256WrapKey",
     [] { return BuildContainer(Layout(WrittenAs(Pbes2(NID_aes_256_cbc), NID_id_aes256_wrap), NotEncrypted(),
                                       Password.c_str())); },
     Password, 1, "FIPS mode refuses id-aes256-wrap (key bag encryption); see -explain"},
    {"Aes128WrapCertificates",
     [] { return BuildContainer(Layout(Pbes2(NID_aes_256_cbc), WrittenAs(Pbes2(NID_aes_128_cbc), NID_id_aes128_wrap),
                                       Password.c_str())); },
     Password, 1, "FIPS mode refuses id-aes128-wrap (certificate bag encryption); see -explain"},
    {"Aes192WrapPadKey",
     [] { return BuildContainer(Layout(WrittenAs(Pbes2(NID_aes_192_cbc), NID_id_aes192_wrap_pad), NotEncrypted(),
                                       Password.c_str())); },
     Password, 2, "uses an algorithm that FIPS mode does not know; see -explain"},
    // A true BOOLEAN became a pointer in 1.0.2; a false one a null pointer, which it skipped.
    {"BooleanLocalKeyId", [] { return BooleanAttributeContainer(NID_localKeyID, true); }, Password, 2,
     "certificate bag attribute holding a BOOLEAN, on which OpenSSL 1.0.2 crashes: localKeyID"},
    {"BooleanFriendlyName", [] { return BooleanAttributeContainer(NID_friendlyName, true); }, Password, 2,
     "certificate bag attribute holding a BOOLEAN, on which OpenSSL 1.0.2 crashes: friendlyName"},
    {"FalseLocalKeyId", [] { return BooleanAttributeContainer(NID_localKeyID, false); }, Password, 0, nullptr},
    // The MAC verifies with the absent password, which PBKDF2 then gets; the PKCS#12 key
    // derivation takes it as empty, and a MAC made with the empty password picks that one.
    {"AbsentPasswordAes",
     [] { return BuildContainer(Layout(Pbes2(NID_aes_256_cbc), Pbes2(NID_aes_256_cbc), nullptr)); }, "", 2,
     Absent.c_str()},
    {"AbsentPasswordAesKeyOnly",
     [] { return BuildContainer(Layout(Pbes2(NID_aes_256_cbc), NotEncrypted(), nullptr)); }, "", 2,
     Absent.c_str()},
    {"AbsentPasswordTripleDes",
     [] {
         return BuildContainer(Layout(Pbe(NID_pbe_WithSHA1And3_Key_TripleDES_CBC),
                                      Pbe(NID_pbe_WithSHA1And3_Key_TripleDES_CBC), nullptr));
     },
     "", 0, nullptr},
    {"EmptyPasswordAes", [] { return BuildContainer(Layout(Pbes2(NID_aes_256_cbc), Pbes2(NID_aes_256_cbc), "")); },
     "", 0, nullptr},
};

// The case's name in place of its bytes where GoogleTest shows the parameter.
void PrintTo(const DifferenceCase& differenceCase, std::ostream* stream)
{
    *stream << differenceCase.name;
}

std::string CaseName(const ::testing::TestParamInfo<DifferenceCase>& info)
{
    return info.param.name;
}

class QuorvelFips1402DifferencesTest : public ::testing::TestWithParam<DifferenceCase>
{
protected:
    ChildResult Validate(const fs::path& file, const std::vector<std::string>& options) const
    {
        const char* binary = std::getenv("QUORVEL_BINARY_DIR");
        std::vector<std::string> arguments{"/validate", "-password-stdin"};
        arguments.insert(arguments.end(), options.begin(), options.end());
        arguments.push_back(file.string());
        return RunChild(std::string(binary != nullptr ? binary : ".") + "/quorvel", arguments,
                        ChildOptions({{"HOME", home.string()}, {"XDG_DATA_HOME", (home / "data").string()},
                                      {"TORVEX_CONFIG", (home / "torvex.conf").string()}},
                                     GetParam().password + "\n"));
    }

    const TestFolder homeFolder;
    const fs::path home = homeFolder.Path();
};

TEST_P(QuorvelFips1402DifferencesTest, AnswersAsTheModuleDid)
{
    const DifferenceCase& c = GetParam();
    const Bytes bytes = c.make();
    const fs::path file = home / "case.pfx";
    WriteFile(file, bytes);

    const ChildResult result = Validate(file, {});
    ASSERT_EQ(0, result.signal) << result.errors;
    EXPECT_EQ(c.exitCode, result.exitCode) << result.output << result.errors;
    EXPECT_NE(std::string::npos, result.output.find(ResultLines[c.exitCode])) << result.output;
    EXPECT_EQ(c.reason != nullptr ? "quorvel: " + file.string() + ": " + c.reason + "\n" : std::string(),
              result.errors);

    // The JSON answer carries the same reason.
    const ChildResult json = Validate(file, {"-json"});
    EXPECT_EQ(c.exitCode, json.exitCode);
    EXPECT_EQ(result.errors, json.errors);
    if (c.reason != nullptr)
    {
        EXPECT_NE(std::string::npos, json.output.find(std::string("\"reason\":\"") + c.reason + "\"")) << json.output;
    }
}

INSTANTIATE_TEST_SUITE_P(Files, QuorvelFips1402DifferencesTest, ::testing::ValuesIn(DifferenceCases), CaseName);

} // namespace
