/*
 * Checks X509CertificateOpenSsl against certificates built in memory. Most tests build one with
 * MakeCertificate or MakeSelfSigned, encode it, load it through MakeFromDer or MakeFromPem and
 * compare names, key or DER with what went in. The last tests call the constructor directly with
 * raw OpenSSL pointers, to pin down who owns the certificate and the stack entries afterwards.
 * OpenSSL's error queue is shared state between calls, so several tests also require it to be
 * empty after a success or a failure.
 */
#include "X509TestSupport.h"

#include "Crypto/CryptographicException.h"
#include "Crypto/OpenSslCryptographicException.h"
#include "Crypto/X509CertificateOpenSsl.h"
#include "Crypto/X509KeyOpenSsl.h"

#include <boost/exception/get_error_info.hpp>
#include <boost/make_shared.hpp>
#include <boost/pointer_cast.hpp>

#include <gtest/gtest.h>

#include <openssl/err.h>
#include <openssl/objects.h>

#include <algorithm>
#include <cerrno>
#include <sstream>
#include <string>

using namespace Torvex::Core;
using namespace Torvex::Crypto;
using namespace Torvex::Crypto::Test;

namespace {

// Clears the thread's OpenSSL error queue around each test, so that an entry found by
// ERR_peek_error comes from the test itself.
class X509CertificateOpenSslTest : public ::testing::Test
{
protected:
    void SetUp() override { ERR_clear_error(); }
    void TearDown() override { ERR_clear_error(); }
};

// One name and the text expected from it; the loop uses `subject` once as a certificate's subject
// and once as its issuer.
struct CommonNameCase
{
    const char* description;
    std::vector<NameEntry> subject;
    std::wstring expected;
};

// Copies up to the first NUL, so values with a NUL inside are built with an explicit length
// instead.
std::string Utf8(const char* text)
{
    return std::string(text);
}

// One certificate signed by an issuer with a different name, read back from its DER.
boost::shared_ptr<X509CertificateOpenSsl> ReadBack(const CertificateRequest& request)
{
    const Bytes der = ToDer(MakeCertificate(request).get());
    return X509CertificateOpenSsl::MakeFromDer(View(der));
}

} // namespace

TEST_F(X509CertificateOpenSslTest, CommonNamesOfSubjectAndIssuer)
{
    // An empty expected text stands for a missing common name and also for one with a NUL in it,
    // which must not come back cut short: "good.example\0.evil" is 12 + 1 + 5 = 18 bytes and may
    // not read as "good.example". The BMPString cases cover text whose high bytes are all zero (00
    // 54 for T) and text with no zero byte at all (4E 2D 65 87), so the string type has to decide
    // the decoding, not the look of the bytes.
    const std::vector<CommonNameCase> cases = {
        {"UTF8String", {{NID_commonName, V_ASN1_UTF8STRING, "Alice"}}, L"Alice"},
        {"PrintableString", {{NID_commonName, V_ASN1_PRINTABLESTRING, "Bob"}}, L"Bob"},
        {"non-ASCII UTF8String", {{NID_commonName, V_ASN1_UTF8STRING, Utf8("Z\xC3\xBCrich \xE4\xB8\xAD")}},
         L"Z\u00FCrich \u4E2D"},
        {"first of two common names",
         {{NID_commonName, V_ASN1_UTF8STRING, "First"}, {NID_commonName, V_ASN1_UTF8STRING, "Second"}},
         L"First"},
        {"common name after other attributes",
         {{NID_organizationName, V_ASN1_UTF8STRING, "Org"}, {NID_commonName, V_ASN1_UTF8STRING, "Late"}},
         L"Late"},
        {"no common name", {{NID_organizationName, V_ASN1_UTF8STRING, "Org only"}}, L""},
        {"BMPString, ASCII text", {{NID_commonName, V_ASN1_BMPSTRING, Ucs2BigEndian(L"Test")}}, L"Test"},
        {"BMPString, no zero byte in it",
         {{NID_commonName, V_ASN1_BMPSTRING, Ucs2BigEndian(L"\u4E2D\u6587")}}, L"\u4E2D\u6587"},
        {"UniversalString", {{NID_commonName, V_ASN1_UNIVERSALSTRING, Ucs4BigEndian(L"\u00DCni")}}, L"\u00DCni"},
        {"UTF8String with a NUL character",
         {{NID_commonName, V_ASN1_UTF8STRING, std::string("good.example\0.evil", 18)}}, L""},
        {"BMPString with a NUL character",
         {{NID_commonName, V_ASN1_BMPSTRING, Ucs2BigEndian(std::wstring(L"ab\0cd", 5))}}, L""},
    };
    // One key serves as subject key and signing key throughout, because only the names matter
    // here.
    EVP_PKEY* key = SharedRsaKey(0);
    for (const CommonNameCase& testCase : cases)
    {
        SCOPED_TRACE(testCase.description);
        // The same names as subject of one certificate and as issuer of another.
        const auto asSubject = ReadBack(CertificateRequest{
            testCase.subject, {{NID_commonName, V_ASN1_UTF8STRING, "Issuer"}}, key, key, EVP_sha256()});
        EXPECT_EQ(testCase.expected, asSubject->GetSubjectCommonName());
        EXPECT_EQ(L"Issuer", asSubject->GetIssuerCommonName());
        const auto asIssuer = ReadBack(CertificateRequest{
            {{NID_commonName, V_ASN1_UTF8STRING, "Subject"}}, testCase.subject, key, key, EVP_sha256()});
        EXPECT_EQ(L"Subject", asIssuer->GetSubjectCommonName());
        EXPECT_EQ(testCase.expected, asIssuer->GetIssuerCommonName());
    }
    // Names that yield an empty text count as ordinary results too, so they may not leave an error
    // in the queue.
    EXPECT_EQ(0u, ERR_peek_error());
}

TEST_F(X509CertificateOpenSslTest, DerRoundTripReadsOnlyTheFirstCertificate)
{
    const Bytes der = ToDer(MakeSelfSigned(SharedRsaKey(0), "Round trip").get());
    EXPECT_EQ(der, ToBytes(X509CertificateOpenSsl::MakeFromDer(View(der))->GetAsDerImpl()));

    Bytes followed = der;
    const Bytes second = ToDer(MakeSelfSigned(SharedRsaKey(1), "Second").get());
    followed.insert(followed.end(), second.begin(), second.end());
    // These two bytes are no certificate, so reading on to the end of the input would run into
    // them.
    followed.insert(followed.end(), {0xDE, 0xAD});
    const auto first = X509CertificateOpenSsl::MakeFromDer(View(followed));
    EXPECT_EQ(der, ToBytes(first->GetAsDerImpl()));
    EXPECT_EQ(L"Round trip", first->GetSubjectCommonName());
    // The second certificate in the input is ignored, not taken as a chain.
    EXPECT_FALSE(first->HasChain());
    EXPECT_TRUE(first->GetChain().empty());
}

TEST_F(X509CertificateOpenSslTest, PemReadsTheFirstCertificateBlock)
{
    const detail::OpenSslX509Pointer one = MakeSelfSigned(SharedRsaKey(0), "One");
    const detail::OpenSslX509Pointer two = MakeSelfSigned(SharedRsaKey(1), "Two");
    // The leading text and the block of another type must be skipped, and the second certificate
    // left unread.
    const std::string text = "Some text before the blocks\n-----BEGIN PUBLIC KEY-----\nAAAA\n-----END PUBLIC KEY-----\n"
                             + ToPem(one.get()) + ToPem(two.get());
    const auto certificate = X509CertificateOpenSsl::MakeFromPem(text);
    EXPECT_EQ(L"One", certificate->GetSubjectCommonName());
    EXPECT_EQ(ToDer(one.get()), ToBytes(certificate->GetAsDerImpl()));
}

TEST_F(X509CertificateOpenSslTest, GarbageIsAnOpenSslErrorWithTheQueueDrained)
{
    const Bytes der = ToDer(MakeSelfSigned(SharedRsaKey(0), "Garbage").get());
    const std::string pem = ToPem(MakeSelfSigned(SharedRsaKey(0), "Garbage").get());
    Bytes flippedTag = der;
    // 0x30 is the tag of a SEQUENCE, 0x31 that of a SET; the rest of the certificate stays intact.
    flippedTag[0] = 0x31;
    const std::vector<std::pair<const char*, Bytes>> derCases = {
        {"empty", Bytes()},
        {"one byte", Bytes{0x30}},
        {"random bytes", Bytes{0x13, 0x37, 0x00, 0xFF, 0x42, 0x42, 0x42}},
        {"truncated", Bytes(der.begin(), der.begin() + static_cast<long>(der.size() / 2))},
        {"not a sequence", flippedTag},
        {"PEM text", Bytes(pem.begin(), pem.end())},
        {"a signing request",
         [] {
             // The temporary certificate lives until the end of the full expression, so the
             // pointer from get() is valid during the call. A request is itself a well-formed
             // SEQUENCE, so the outer tag alone cannot give it away.
             const detail::OpenSslX509ReqPointer request(X509_to_X509_REQ(
                 MakeSelfSigned(SharedRsaKey(0), "Request").get(), SharedRsaKey(0), EVP_sha256()));
             return ToDer(request.get());
         }()},
    };
    for (const auto& [description, bytes] : derCases)
    {
        SCOPED_TRACE(description);
        try
        {
            X509CertificateOpenSsl::MakeFromDer(View(bytes));
            ADD_FAILURE() << "no exception";
        }
        catch (const OpenSslCryptographicException& error)
        {
            // The exception must carry at least one real code, taken from the queue before it was
            // drained.
            EXPECT_GE(error.errorCodeCount, 1u);
            EXPECT_NE(0u, error.errorCodes[0]);
        }
        // An entry left behind could be blamed on a later, unrelated OpenSSL call.
        EXPECT_EQ(0u, ERR_peek_error());
    }

    // Cuts out the base64 lines between the BEGIN and END lines, with their last newline. The
    // BEGIN line is 27 characters, so its newline is at 27 and the body starts at 28; with the END
    // line at 900 the length is 900 - 27 - 1 = 872.
    const std::string body = pem.substr(pem.find('\n') + 1, pem.rfind("-----END") - pem.find('\n') - 1);
    // The encrypted case wraps the body of a valid certificate, so it is the header asking for
    // decryption that makes it fail.
    const std::vector<std::pair<const char*, std::string>> pemCases = {
        {"empty", ""},
        {"no block", "just some text\n"},
        {"DER bytes", std::string(der.begin(), der.end())},
        {"broken base64", "-----BEGIN CERTIFICATE-----\n!!!!\n-----END CERTIFICATE-----\n"},
        {"truncated block", pem.substr(0, pem.size() / 2)},
        {"encrypted block", "-----BEGIN CERTIFICATE-----\nProc-Type: 4,ENCRYPTED\n"
                            "DEK-Info: AES-128-CBC,00112233445566778899AABBCCDDEEFF\n\n"
                                + body + "-----END CERTIFICATE-----\n"},
    };
    for (const auto& [description, text] : pemCases)
    {
        SCOPED_TRACE(description);
        EXPECT_THROW(X509CertificateOpenSsl::MakeFromPem(text), OpenSslCryptographicException);
        EXPECT_EQ(0u, ERR_peek_error());
    }
}

TEST_F(X509CertificateOpenSslTest, InputTooLargeForTheLibraryIsRefusedBeforeReading)
{
    // The buffer is a single byte, while the descriptor claims 0x80000000, one more than the
    // largest 32-bit signed int (0x7FFFFFFF).
    const std::uint8_t byte = 0x30;
    // Only the length is looked at: the bytes behind it are never read.
    const ConstBufferDescriptor huge{&byte, 0x80000000ull};
    try
    {
        X509CertificateOpenSsl::MakeFromDer(huge);
        FAIL() << "no exception";
    }
    catch (const CryptographicException& error)
    {
        // The result is null when no such code is attached to the exception, so it is asserted
        // before it is dereferenced.
        const auto* code = boost::get_error_info<TagErrorCode>(error);
        ASSERT_NE(nullptr, code);
        // Compares the category as well as the value.
        EXPECT_EQ(boost::system::error_code(EINVAL, boost::system::generic_category()), *code);
    }
}

TEST_F(X509CertificateOpenSslTest, PublicKeyIsTheSubjectKey)
{
    // The subject key differs from the signing key, so returning the issuer's key would be
    // noticed.
    EVP_PKEY* subjectKey = SharedRsaKey(1);
    const auto certificate = ReadBack(CertificateRequest{
        {{NID_commonName, V_ASN1_UTF8STRING, "Leaf"}}, {{NID_commonName, V_ASN1_UTF8STRING, "CA"}}, subjectKey,
        SharedRsaKey(0), EVP_sha256()});
    const auto key = boost::dynamic_pointer_cast<X509KeyOpenSsl>(certificate->GetPublicKey());
    ASSERT_NE(nullptr, key);
    EXPECT_EQ(PublicKeyDer(subjectKey), ToBytes(key->GetAsPublicKeyDerImpl()));
    // Takes ownership of the returned key, which is released at the end of the test.
    const detail::OpenSslEvpPKeyPointer raw(key->GetEvpPKey());
    // EVP_PKEY_eq returns 1 only for equal keys and negative values when it cannot compare, so a
    // plain truth test would not do.
    EXPECT_EQ(1, EVP_PKEY_eq(raw.get(), subjectKey));
}

TEST_F(X509CertificateOpenSslTest, UndecodablePublicKeyIsAnError)
{
    // The algorithm identifier is patched inside finished DER. Only its last byte changes, index
    // 11 - 1 = 10, from 0x01 to 0x7F, so every length stays right and the structure can still be
    // parsed.
    Bytes der = ToDer(MakeSelfSigned(SharedRsaKey(0), "Odd key").get());
    // rsaEncryption (1.2.840.113549.1.1.1) becomes an algorithm nobody knows.
    const Bytes rsaEncryption = {0x06, 0x09, 0x2A, 0x86, 0x48, 0x86, 0xF7, 0x0D, 0x01, 0x01, 0x01};
    const auto at = std::search(der.begin(), der.end(), rsaEncryption.begin(), rsaEncryption.end());
    // Writing through the end iterator would be undefined, so the pattern must have been found.
    ASSERT_NE(der.end(), at);
    *(at + static_cast<long>(rsaEncryption.size()) - 1) = 0x7F;
    // Loading succeeds although the patched bytes no longer match the signature; the unknown
    // algorithm shows up only when the key is asked for.
    const auto certificate = X509CertificateOpenSsl::MakeFromDer(View(der));
    EXPECT_EQ(L"Odd key", certificate->GetSubjectCommonName());
    EXPECT_THROW(certificate->GetPublicKey(), OpenSslCryptographicException);
}

TEST_F(X509CertificateOpenSslTest, CopyIsIndependentOfTheObject)
{
    const Bytes der = ToDer(MakeSelfSigned(SharedRsaKey(0), "Copy").get());
    const auto certificate = X509CertificateOpenSsl::MakeFromDer(View(der));
    X509* copy = certificate->GetX509Copy();
    ASSERT_NE(nullptr, copy);
    EXPECT_EQ(der, ToDer(copy));
    // The caller owns the copy. It is freed before the object is encoded again, so an object that
    // had merely lent out its own pointer would now be reading freed memory.
    X509_free(copy);
    EXPECT_EQ(der, ToBytes(certificate->GetAsDerImpl()));
}

TEST_F(X509CertificateOpenSslTest, ChainKeepsTheStackOrderAndEmptiesTheStack)
{
    const detail::OpenSslX509Pointer leafCertificate = MakeSelfSigned(SharedRsaKey(0), "Leaf");
    const detail::OpenSslX509Pointer firstCertificate = MakeSelfSigned(SharedRsaKey(1), "Intermediate");
    const detail::OpenSslX509Pointer secondCertificate = MakeSelfSigned(SharedRsaKey(2), "Root");
    const Bytes leafDer = ToDer(leafCertificate.get());
    const Bytes firstDer = ToDer(firstCertificate.get());
    const Bytes secondDer = ToDer(secondCertificate.get());

    // The constructor takes over what it is given, so it gets duplicates while the smart pointers
    // above keep their originals.
    X509* leaf = X509_dup(leafCertificate.get());
    detail::OpenSslX509StackPointer stack(sk_X509_new_null());
    ASSERT_TRUE(stack);
    ASSERT_GT(sk_X509_push(stack.get(), X509_dup(firstCertificate.get())), 0);
    ASSERT_GT(sk_X509_push(stack.get(), X509_dup(secondCertificate.get())), 0);
    // A separate variable shows whether the constructor changes the pointer, while `stack` goes on
    // owning the stack itself.
    STACK_OF(X509)* raw = stack.get();
    const auto certificate = boost::make_shared<X509CertificateOpenSsl>(leaf, raw);
    // A null pointer here means that the new object now owns the leaf.
    EXPECT_EQ(nullptr, leaf);
    EXPECT_EQ(stack.get(), raw);
    // The entries have moved into the object and the empty stack remains the caller's, so freeing
    // it releases no certificate twice.
    EXPECT_EQ(0, sk_X509_num(stack.get()));

    EXPECT_TRUE(certificate->HasChain());
    const auto chain = certificate->GetChain();
    ASSERT_EQ(2u, chain.size());
    EXPECT_EQ(L"Intermediate", chain[0]->GetSubjectCommonName());
    EXPECT_EQ(L"Root", chain[1]->GetSubjectCommonName());
    // The chain is held by the leaf's object alone; its members do not have chains of their own.
    EXPECT_FALSE(chain[0]->HasChain());
    EXPECT_FALSE(chain[1]->HasChain());
    EXPECT_EQ(firstDer, ToBytes(chain[0]->GetAsDerImpl()));
    EXPECT_EQ(secondDer, ToBytes(chain[1]->GetAsDerImpl()));
    // The chain hands out the same objects each time.
    EXPECT_EQ(chain[0], certificate->GetChain()[0]);
    EXPECT_EQ(leafDer, ToBytes(certificate->GetAsDerImpl()));
}

TEST_F(X509CertificateOpenSslTest, EmptyStackIsAChainAndNoStackIsNone)
{
    // release() gives up ownership, because the constructor takes the certificate over.
    X509* withEmpty = MakeSelfSigned(SharedRsaKey(0), "Empty chain").release();
    detail::OpenSslX509StackPointer stack(sk_X509_new_null());
    STACK_OF(X509)* raw = stack.get();
    const auto first = boost::make_shared<X509CertificateOpenSsl>(withEmpty, raw);
    // HasChain tells an empty stack from no stack at all, whereas GetChain returns an empty list
    // for both.
    EXPECT_TRUE(first->HasChain());
    EXPECT_TRUE(first->GetChain().empty());

    X509* withNone = MakeSelfSigned(SharedRsaKey(0), "No chain").release();
    STACK_OF(X509)* none = nullptr;
    const auto second = boost::make_shared<X509CertificateOpenSsl>(withNone, none);
    EXPECT_FALSE(second->HasChain());
    EXPECT_TRUE(second->GetChain().empty());
}

TEST_F(X509CertificateOpenSslTest, NoCertificateIsRefusedAndTheStackIsLeftAlone)
{
    X509* missing = nullptr;
    detail::OpenSslX509StackPointer stack(sk_X509_new_null());
    // The pushed certificate belongs to the stack from here on.
    ASSERT_GT(sk_X509_push(stack.get(), MakeSelfSigned(SharedRsaKey(0), "Kept").release()), 0);
    STACK_OF(X509)* raw = stack.get();
    // The null certificate must be refused before anything is taken from the stack. The count of 1
    // below shows that the entry is still there for its owner to free.
    EXPECT_THROW(boost::make_shared<X509CertificateOpenSsl>(missing, raw), CryptographicException);
    EXPECT_EQ(1, sk_X509_num(stack.get()));
    // The constructor without a stack has to refuse a null certificate as well.
    EXPECT_THROW(boost::make_shared<X509CertificateOpenSsl>(missing), CryptographicException);
}
