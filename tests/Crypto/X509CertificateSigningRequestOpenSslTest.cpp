/*
 * Checks making a signing request for a name and reading one back from DER. The encoded results
 * are decoded again with plain OpenSSL calls, so the class is not measured only against itself.
 * Refused input must give a CryptographicException whose code equals the newest entry of OpenSSL's
 * error queue, with the queue left in place. That comparison means something only if the queue was
 * empty beforehand, which is why the fixture and the loops over cases clear it.
 */
#include "X509TestSupport.h"

#include "Crypto/CryptographicException.h"
#include "Crypto/ErrorCategoryOpenssl.h"
#include "Crypto/OpenSslCryptographicException.h"
#include "Crypto/X509CertificateSigningRequestOpenSsl.h"
#include "Crypto/X509KeyOpenSsl.h"

#include <boost/exception/get_error_info.hpp>
#include <boost/pointer_cast.hpp>
#include <boost/tuple/tuple.hpp>

#include <gtest/gtest.h>

#include <openssl/err.h>
#include <openssl/objects.h>

#include <string>

using namespace Torvex::Core;
using namespace Torvex::Crypto;
using namespace Torvex::Crypto::Test;

namespace {

// The error queue belongs to the thread and outlives a test, so it is cleared on both sides:
// entries left by one test can't be taken for the result of the next.
class X509CertificateSigningRequestOpenSslTest : public ::testing::Test
{
protected:
    void SetUp() override { ERR_clear_error(); }
    void TearDown() override { ERR_clear_error(); }
};

// Gives an empty pointer when the bytes don't parse, so callers assert on the result first.
// d2i_X509_REQ advances the pointer it is given, hence the local cursor.
detail::OpenSslX509ReqPointer Decode(const Bytes& der)
{
    const unsigned char* cursor = der.data();
    return detail::OpenSslX509ReqPointer(d2i_X509_REQ(nullptr, &cursor, static_cast<long>(der.size())));
}

// The subject as (NID, ASN.1 type, wide text) of each entry.
struct Entry
{
    int nid;
    int type;
    std::wstring text;
};

std::vector<Entry> SubjectOf(X509_REQ* request)
{
    std::vector<Entry> entries;
    // The name, its entries and their data stay owned by the request; the UTF-8 buffer is the one
    // thing here that has to be freed.
    const X509_NAME* name = X509_REQ_get_subject_name(request);
    for (int i = 0; i < X509_NAME_entry_count(name); ++i)
    {
        const X509_NAME_ENTRY* entry = X509_NAME_get_entry(name, i);
        const ASN1_STRING* data = X509_NAME_ENTRY_get_data(entry);
        unsigned char* utf8 = nullptr;
        const int length = ASN1_STRING_to_UTF8(&utf8, data);
        // Frees the buffer at the end of each iteration. If the conversion fails, the length is
        // negative, the loop below doesn't run and the text stays empty.
        const detail::OpenSslMemoryPointer owner(utf8);
        std::wstring text;
        for (int at = 0; at < length;)
        {
            // Enough UTF-8 decoding for the names used here.
            const unsigned char first = utf8[at];
            if (first < 0x80)
            {
                text.push_back(static_cast<wchar_t>(first));
                at += 1;
            }
            else
            {
                // Joins five bits of the first byte with six of the second: 0xC3 0xA9 gives (0x03
                // << 6) | 0x29 = 0xE9.
                text.push_back(static_cast<wchar_t>(((first & 0x1F) << 6) | (utf8[at + 1] & 0x3F)));
                at += 2;
            }
        }
        entries.push_back(Entry{OBJ_obj2nid(X509_NAME_ENTRY_get_object(entry)), ASN1_STRING_type(data), text});
    }
    return entries;
}

} // namespace

TEST_F(X509CertificateSigningRequestOpenSslTest, MakeGivesASignedVersion1RequestForTheName)
{
    const auto made = X509CertificateSigningRequestOpenSsl::Make(L"Short Name");
    const auto request = boost::get<0>(made);
    const auto key = boost::get<1>(made);
    ASSERT_NE(nullptr, request);
    ASSERT_NE(nullptr, key);

    const Bytes der = ToBytes(request->GetAsDerImpl());
    const detail::OpenSslX509ReqPointer decoded = Decode(der);
    ASSERT_TRUE(decoded);
    EXPECT_EQ(X509_REQ_VERSION_1, X509_REQ_get_version(decoded.get()));
    const auto subject = SubjectOf(decoded.get());
    ASSERT_EQ(1u, subject.size());
    EXPECT_EQ(NID_commonName, subject[0].nid);
    EXPECT_EQ(L"Short Name", subject[0].text);
    EXPECT_EQ(0, X509_REQ_get_attr_count(decoded.get()));
    EXPECT_EQ(NID_sha1WithRSAEncryption, X509_REQ_get_signature_nid(decoded.get()));

    // X509_REQ_get_pubkey hands out a reference of its own, which this pointer releases.
    const detail::OpenSslEvpPKeyPointer requestKey(X509_REQ_get_pubkey(decoded.get()));
    ASSERT_TRUE(requestKey);
    EXPECT_EQ(EVP_PKEY_RSA, EVP_PKEY_get_base_id(requestKey.get()));
    EXPECT_EQ(2048, EVP_PKEY_get_bits(requestKey.get()));
    // A request is signed with the private half of the key it carries, so its own public key
    // checks it.
    EXPECT_EQ(1, X509_REQ_verify(decoded.get(), requestKey.get()));

    // The returned key is the private half of the request's key.
    EXPECT_EQ(PublicKeyDer(requestKey.get()), ToBytes(key->GetAsPublicKeyDerImpl()));
    EXPECT_EQ(ToBytes(request->GetPublicKey()->GetAsPublicKeyDerImpl()), ToBytes(key->GetAsPublicKeyDerImpl()));
    const Bytes data = {'c', 's', 'r'};
    // Equal public bytes alone would not show that the returned key can sign. A signature that
    // verifies with the request's key does.
    const SimpleBuffer signature = key->GenerateSignatureDerImpl(CryptographicHashAlgorithmType::Sha256, View(data));
    EXPECT_TRUE(request->GetPublicKey()->VerifySignatureDerImpl(
        CryptographicHashAlgorithmType::Sha256, View(data), ConstBufferDescriptor{signature.Data(), signature.Size()}));
}

TEST_F(X509CertificateSigningRequestOpenSslTest, CommonNameLengthLimitCountsCharacters)
{
    struct Case
    {
        const char* description;
        std::wstring name;
        bool accepted;
    };
    // Lengths 64 and 65 sit on either side of the limit. U+00E9 takes two bytes in UTF-8, so 64 of
    // them make 128 bytes, and accepting those shows that bytes are not what is counted. The
    // explicit length 5 keeps the text after the NUL, which would otherwise end the string at
    // "ab".
    const std::vector<Case> cases = {
        {"empty", L"", false},
        {"64 ASCII characters", std::wstring(64, L'a'), true},
        {"65 ASCII characters", std::wstring(65, L'a'), false},
        {"64 two-byte characters", std::wstring(64, L'\u00E9'), true},
        {"65 two-byte characters", std::wstring(65, L'\u00E9'), false},
        {"a NUL character", std::wstring(L"ab\0cd", 5), false},
    };
    for (const Case& testCase : cases)
    {
        SCOPED_TRACE(testCase.description);
        ERR_clear_error();
        if (!testCase.accepted)
        {
            // Handlers are tried in order, so an OpenSslCryptographicException counts as a failure
            // here even if the next handler would accept it too.
            try
            {
                X509CertificateSigningRequestOpenSsl::Make(testCase.name);
                ADD_FAILURE() << "no exception";
            }
            catch (const OpenSslCryptographicException&)
            {
                ADD_FAILURE() << "the name is refused before any key is made";
            }
            catch (const CryptographicException& error)
            {
                const auto* code = boost::get_error_info<TagErrorCode>(error);
                ASSERT_NE(nullptr, code);
                EXPECT_EQ(&ErrorCategoryOpenssl::Instance(), &code->category());
                EXPECT_NE(0, code->value());
                // The queue is left for the caller.
                EXPECT_EQ(static_cast<int>(ERR_peek_last_error()), code->value());
            }
            continue;
        }
        const auto request = boost::get<0>(X509CertificateSigningRequestOpenSsl::Make(testCase.name));
        const detail::OpenSslX509ReqPointer decoded = Decode(ToBytes(request->GetAsDerImpl()));
        ASSERT_TRUE(decoded);
        const auto subject = SubjectOf(decoded.get());
        ASSERT_EQ(1u, subject.size());
        EXPECT_EQ(testCase.name, subject[0].text);
    }
}

TEST_F(X509CertificateSigningRequestOpenSslTest, DerRoundTripAndPublicKey)
{
    // OpenSSL alone builds this request from a certificate, so parsing is tested on bytes that the
    // class did not write.
    const detail::OpenSslX509ReqPointer original(
        X509_to_X509_REQ(MakeSelfSigned(SharedRsaKey(0), "From certificate").get(), SharedRsaKey(0), EVP_sha256()));
    ASSERT_TRUE(original);
    const Bytes der = ToDer(original.get());
    const auto request = X509CertificateSigningRequestOpenSsl::MakeFromDer(View(der));
    EXPECT_EQ(der, ToBytes(request->GetAsDerImpl()));
    EXPECT_EQ(PublicKeyDer(SharedRsaKey(0)), ToBytes(request->GetPublicKey()->GetAsPublicKeyDerImpl()));
}

TEST_F(X509CertificateSigningRequestOpenSslTest, MakeFromDerRefusesOtherInputAndLeavesTheQueue)
{
    const Bytes certificate = ToDer(MakeSelfSigned(SharedRsaKey(0), "Not a request").get());
    // The last two cases begin as valid DER: one is complete but has the structure of a
    // certificate, the other stops after 40 bytes although its outer length promises more.
    const std::vector<std::pair<const char*, Bytes>> cases = {
        {"empty", Bytes()},
        {"garbage", Bytes{0x01, 0x02, 0x03, 0x04}},
        {"a certificate", certificate},
        {"truncated", Bytes(certificate.begin(), certificate.begin() + 40)},
    };
    for (const auto& [description, bytes] : cases)
    {
        SCOPED_TRACE(description);
        ERR_clear_error();
        try
        {
            X509CertificateSigningRequestOpenSsl::MakeFromDer(View(bytes));
            ADD_FAILURE() << "no exception";
        }
        catch (const OpenSslCryptographicException&)
        {
            ADD_FAILURE() << "the queue is not drained here";
        }
        catch (const CryptographicException& error)
        {
            const auto* code = boost::get_error_info<TagErrorCode>(error);
            ASSERT_NE(nullptr, code);
            EXPECT_EQ(&ErrorCategoryOpenssl::Instance(), &code->category());
            EXPECT_NE(0u, ERR_peek_error());
            EXPECT_EQ(static_cast<int>(ERR_peek_last_error()), code->value());
        }
    }
}

TEST_F(X509CertificateSigningRequestOpenSslTest, NoRequestIsRefused)
{
    X509_REQ* missing = nullptr;
    // The braces matter: with parentheses the statement would declare a new variable called
    // missing instead of constructing from the null pointer.
    EXPECT_THROW(X509CertificateSigningRequestOpenSsl{missing}, CryptographicException);
}
