/*
 * Tests the DataProtection front against the protection built into Windows, with no key file of
 * its own. A helper seals a text and hands the blob to the tests, which open it with the same,
 * equivalent or wrong entropy. A success must return the exact bytes and an empty reason. A
 * refusal must empty the output and give a reason that carries the system's error but nothing of
 * the plain text.
 */
#include "Crypto/DataProtection.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace Torvex::Core;
using namespace Torvex::Crypto;

namespace {

constexpr unsigned long LocalMachine = DataProtection::FlagLocalMachine;

// Only a view: the text must stay alive and unchanged for as long as the descriptor is used.
ConstBufferDescriptor BytesView(const std::string& text)
{
    return ConstBufferDescriptor{reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

ConstBufferDescriptor BytesView(const std::vector<std::uint8_t>& bytes)
{
    return ConstBufferDescriptor{bytes.data(), bytes.size()};
}

// Seals the text and also checks that a success leaves no reason. A failure is recorded without
// stopping the caller, which then goes on with whatever the blob holds. Null entropy goes in as a
// null descriptor.
std::vector<std::uint8_t> ProtectOrFail(const std::string& plain, const std::string* entropy, unsigned long flags)
{
    std::vector<std::uint8_t> blob;
    std::string reason;
    const ConstBufferDescriptor entropyView = entropy != nullptr ? BytesView(*entropy) : ConstBufferDescriptor{nullptr, 0};
    EXPECT_TRUE(DataProtection::Protect(BytesView(plain), entropy != nullptr ? &entropyView : nullptr, flags, blob, reason))
        << reason;
    EXPECT_EQ("", reason);
    return blob;
}

} // namespace

TEST(DataProtectionWindowsTest, RoundTripKeepsEveryByte)
{
    const std::string entropy = "Torvex entropy";
    // The length of 15 covers both embedded zeros; without it the text would end after "with".
    const std::string plains[] = {"secret", std::string("with\0zero\0bytes", 15), std::string(1, '\xff'),
                                  std::string(5000, 'p')};
    for (const std::string& plain : plains)
    {
        SCOPED_TRACE(plain.size());
        // The same flags are used to seal and to open, once with and once without the ban on
        // dialogs.
        for (const unsigned long flags : {LocalMachine, LocalMachine | DataProtection::FlagUiForbidden})
        {
            const std::vector<std::uint8_t> blob = ProtectOrFail(plain, &entropy, flags);
            // A short plain text may turn up in the random-looking blob by chance.
            if (plain.size() >= 6)
            {
                EXPECT_EQ(std::string::npos, std::string(blob.begin(), blob.end()).find(plain));
            }
            const ConstBufferDescriptor entropyView = BytesView(entropy);
            // Old content in both outputs shows that a success overwrites the text and clears the
            // reason.
            WipedString out(std::string("left over"));
            std::string reason = "left over";
            ASSERT_TRUE(DataProtection::Unprotect(BytesView(blob), &entropyView, flags, out, reason)) << reason;
            EXPECT_EQ(plain, out.Get());
            EXPECT_EQ("", reason);
        }
    }
}

TEST(DataProtectionWindowsTest, NoEntropyAndEmptyEntropyAreTheSame)
{
    const std::string empty;
    const ConstBufferDescriptor emptyView = BytesView(empty);
    const std::vector<std::uint8_t> withoutEntropy = ProtectOrFail("pw", nullptr, LocalMachine);
    const std::vector<std::uint8_t> withEmptyEntropy = ProtectOrFail("pw", &empty, LocalMachine);
    // Tries all four pairs: a blob made with null or empty entropy, opened with null or empty
    // entropy. A caller may therefore switch between the two forms without losing stored blobs.
    for (const auto* blob : {&withoutEntropy, &withEmptyEntropy})
    {
        for (const ConstBufferDescriptor* entropy : {static_cast<const ConstBufferDescriptor*>(nullptr), &emptyView})
        {
            WipedString plain;
            std::string reason;
            EXPECT_TRUE(DataProtection::Unprotect(BytesView(*blob), entropy, LocalMachine, plain, reason)) << reason;
            EXPECT_EQ("pw", plain.Get());
        }
    }
}

TEST(DataProtectionWindowsTest, RefusesBlobsThatDoNotMatch)
{
    const std::string plainText = "NUVCertPass secret";
    const std::string entropy = "right entropy";
    const std::string otherEntropy = "other entropy";
    const std::vector<std::uint8_t> blob = ProtectOrFail(plainText, &entropy, LocalMachine);
    // Keeps the first half, so the blob starts as a real one but ends too early.
    std::vector<std::uint8_t> truncated(blob.begin(), blob.begin() + static_cast<std::ptrdiff_t>(blob.size() / 2));
    std::vector<std::uint8_t> damaged = blob;
    // One bit in the last byte is enough: damage at the very end must be noticed as well.
    damaged[damaged.size() - 1] ^= 0x01;
    const std::vector<std::uint8_t> garbage(64, 0x5a);
    const std::vector<std::uint8_t> none;

    const struct
    {
        const char* name;
        // Points to the vectors above, which outlive the table, so the blobs are not copied for
        // each case.
        const std::vector<std::uint8_t>* blob;
        const std::string* entropy;
    } cases[] = {
        {"other entropy", &blob, &otherEntropy},
        {"entropy missing", &blob, nullptr},
        {"truncated", &truncated, &entropy},
        {"last byte changed", &damaged, &entropy},
        {"not a blob", &garbage, &entropy},
        {"empty", &none, &entropy},
    };
    for (const auto& refusal : cases)
    {
        SCOPED_TRACE(refusal.name);
        const ConstBufferDescriptor entropyView =
            refusal.entropy != nullptr ? BytesView(*refusal.entropy) : ConstBufferDescriptor{nullptr, 0};
        // Starts with old text, because a refusal has to empty the output and not just leave it
        // alone.
        WipedString plain(std::string("left over"));
        std::string reason;
        EXPECT_FALSE(DataProtection::Unprotect(BytesView(*refusal.blob), refusal.entropy != nullptr ? &entropyView : nullptr,
                                               LocalMachine, plain, reason));
        EXPECT_EQ("", plain.Get());
        EXPECT_NE("", reason);
        // Each refusal, even that of an empty blob, must carry the system's error, which is what a
        // maintainer has to search for.
        EXPECT_NE(std::string::npos, reason.find("(system:")) << reason;
        // "secret" is part of the sealed text, so finding it would mean that the message gives
        // away plain text.
        EXPECT_EQ(std::string::npos, reason.find("secret")) << reason;
    }
}
