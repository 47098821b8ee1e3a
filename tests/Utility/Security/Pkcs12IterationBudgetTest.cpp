/*
 * Builds PKCS#12 containers that declare chosen iteration counts and checks the limit that
 * Pkcs12IterationBudget sets on their sum. ChargeVisible decodes a container, charges it to a new
 * budget and returns the refusal's reason as text, so the table can compare whole messages.
 * Further tests cover the exact total, the setting that raises the limit, and opening a file
 * through X509CertificateAndPrivateKeyOpenSsl. The setting lives in a shared configuration object,
 * so the test that changes it clears it again.
 */
#include "Utility/Framework/ConfigurationManager.h"
#include "Utility/ErrorInfo.h"
#include "Utility/Security/KeyDerivationLimitException.h"
#include "Utility/Security/OpenSslPointer.h"
#include "Utility/Security/Pkcs12IterationBudget.h"
#include "Pkcs12/X509CertificateAndPrivateKeyOpenSsl.h"
#include "Pkcs12Fixtures.h"

#include <boost/exception/get_error_info.hpp>

#include <gtest/gtest.h>

#include <openssl/pkcs12.h>

#include <limits>
#include <memory>
#include <string>

using namespace Pkcs12Fixtures;
using Torvex::Utility::Security::KeyDerivationLimitException;
using Torvex::Utility::Security::Pkcs12IterationBudget;

namespace {

const char* const Password = "budget-password";
// 2147483647, the highest count that the messages below call usable; one more is already refused
// as no usable count.
constexpr long long Largest = std::numeric_limits<std::int32_t>::max();

Torvex::Utility::Security::detail::OpenSslPkcs12Pointer Decode(const Bytes& der)
{
    // d2i_PKCS12 moves the pointer it is given, so it gets a copy. Bytes that do not parse give a
    // null result, which ChargeVisible checks for.
    const unsigned char* cursor = der.data();
    return Torvex::Utility::Security::detail::OpenSslPkcs12Pointer(
        d2i_PKCS12(nullptr, &cursor, static_cast<long>(der.size())));
}

// The starting point for the layouts below, which change one or two counts. The MAC, the
// certificate part and the key bag each count 2048 iterations unless changed, as the expected sums
// show.
ContainerLayout Layout()
{
    ContainerLayout layout;
    layout.key = Pbes2(NID_aes_256_cbc);
    layout.certificates = Pbes2(NID_aes_256_cbc);
    layout.password = Password;
    return layout;
}

// The reason of the refusal when charging the visible counts throws, else "".
std::string ChargeVisible(const Bytes& der, std::uint64_t* total = nullptr)
{
    const auto container = Decode(der);
    EXPECT_NE(nullptr, container);
    // A new budget for each call, so counts from one container do not add to those of the next.
    Pkcs12IterationBudget budget;
    try
    {
        budget.ChargeVisible(container.get());
    }
    catch (const KeyDerivationLimitException& error)
    {
        const std::string* reason = boost::get_error_info<Torvex::Utility::TagOperatorReason>(error);
        // A refusal without a reason must not come back as "", which the callers read as accepted.
        return reason != nullptr ? *reason : "(no reason)";
    }
    // Reached only when nothing was refused; after a refusal the caller's total keeps its old
    // value.
    if (total != nullptr)
    {
        *total = budget.Total();
    }
    return "";
}

struct CountCase
{
    const char* name;
    ContainerLayout layout;
    std::string reason;  // "" when the counts are within the limit
};

std::string CaseName(const testing::TestParamInfo<CountCase>& info)
{
    return info.param.name;
}

ContainerLayout MacWritten(long long count)
{
    ContainerLayout layout = Layout();
    // The written count is a field apart from macIterations, which stays as Layout left it, and
    // this flag goes with it.
    layout.rewriteMacIterations = true;
    layout.macWrittenIterations = count;
    return layout;
}

ContainerLayout KeyWritten(Protection protection, long long count)
{
    ContainerLayout layout = Layout();
    // WrittenIterations is used for counts that are merely declared; the test that opens a file
    // uses WithIterations.
    layout.key = WrittenIterations(protection, count);
    return layout;
}

ContainerLayout CertificatesWritten(Protection protection, long long count)
{
    ContainerLayout layout = Layout();
    layout.certificates = WrittenIterations(protection, count);
    return layout;
}

// Ends the messages about exceeding the limit. Those about an unusable count do not mention the
// setting, as raising the limit would not help there.
const std::string Limit = " (setting Torvex.Library.Security.MaxKeyDerivationIterations)";

class Pkcs12IterationBudgetCountTest : public testing::TestWithParam<CountCase>
{
};

} // namespace

// Every count a file declares is charged before anything is derived: the MAC, an encrypted
// part, a key bag, in every scheme that has a count; beyond the limit, or a count that is none,
// is refused with a reason that names it.
TEST_P(Pkcs12IterationBudgetCountTest, ChargesEveryDeclaredCount)
{
    EXPECT_EQ(GetParam().reason, ChargeVisible(BuildContainer(GetParam().layout)));
}

// The totals show the order of charging: MAC, certificate part, key bag, stopping at the first
// that goes over. The largest MAC count is reported alone as 2147483647, the largest certificate
// count with the MAC's 2048 added (2147485695), the largest key bag count with 2048 twice
// (2147487743). A count of 0, below 0 or above 2147483647 is refused for itself, without a sum.
INSTANTIATE_TEST_SUITE_P(
    Counts, Pkcs12IterationBudgetCountTest,
    testing::Values(
        CountCase{"RealFile", Layout(), ""},
        CountCase{"MacLargest", MacWritten(Largest),
                  "asks for 2147483647 key-derivation iterations (the MAC: 2147483647), more than the limit of "
                  "10000000" + Limit},
        CountCase{"KeyBagPbkdf2Largest", KeyWritten(Pbes2(NID_aes_256_cbc), Largest),
                  "asks for 2147487743 key-derivation iterations (the key bag encryption: 2147483647), more than "
                  "the limit of 10000000" + Limit},
        CountCase{"KeyBagPkcs12Largest", KeyWritten(Pbe(NID_pbe_WithSHA1And3_Key_TripleDES_CBC), Largest),
                  "asks for 2147487743 key-derivation iterations (the key bag encryption: 2147483647), more than "
                  "the limit of 10000000" + Limit},
        CountCase{"CertificatePartLargest", CertificatesWritten(Pbes2(NID_aes_256_cbc), Largest),
                  "asks for 2147485695 key-derivation iterations (the certificate bag encryption: 2147483647), "
                  "more than the limit of 10000000" + Limit},
        CountCase{"SumBeyondTheLimit",
                  [] {
                      // Neither count passes 10000000 alone. Together with the certificate part
                      // they make 6000000 + 2048 + 5000000 = 11002048, and the key bag is named
                      // because it is the one that tips the sum.
                      ContainerLayout layout = MacWritten(6000000);
                      layout.key = WrittenIterations(Pbes2(NID_aes_256_cbc), 5000000);
                      return layout;
                  }(),
                  "asks for 11002048 key-derivation iterations (the key bag encryption: 5000000), more than the "
                  "limit of 10000000" + Limit},
        CountCase{"MacZero", MacWritten(0),
                  "the MAC declares the iteration count 0, which is not a usable count (1 to 2147483647)"},
        CountCase{"MacNegative", MacWritten(-5),
                  "the MAC declares the iteration count -5, which is not a usable count (1 to 2147483647)"},
        CountCase{"MacBeyond32Bits", MacWritten(1LL << 40),
                  "the MAC declares the iteration count 1099511627776, which is not a usable count (1 to "
                  "2147483647)"},
        CountCase{"KeyBagBeyond31Bits", KeyWritten(Pbes2(NID_aes_256_cbc), Largest + 1),
                  "the key bag encryption declares the iteration count 2147483648, which is not a usable count (1 "
                  "to 2147483647)"}),
    CaseName);

TEST(Pkcs12IterationBudgetTest, SumsTheCountsOfARealFile)
{
    ContainerLayout layout = Layout();
    layout.macIterations = 4096;
    layout.key = WithIterations(Pbes2(NID_aes_256_cbc), 3000);
    std::uint64_t total = 0;
    EXPECT_EQ("", ChargeVisible(BuildContainer(layout), &total));
    // 9144 in all; the 2048 belongs to the certificate part, which the layout leaves unchanged.
    EXPECT_EQ(4096u + 3000u + 2048u, total);
}

// The setting raises the limit; one below the default changes nothing.
TEST(Pkcs12IterationBudgetTest, TheSettingRaisesTheLimit)
{
    auto& configuration = Torvex::Utility::ConfigurationManager::Instance();
    const Bytes der = BuildContainer(MacWritten(Largest));
    // Above 32-bit signed range on purpose: the container's sum is 2147483647 + 2048 + 2048 =
    // 2147487743, which must now fit.
    configuration.SetValue(Pkcs12IterationBudget::SettingKey, L"3000000000");
    EXPECT_EQ("", ChargeVisible(der));
    configuration.SetValue(Pkcs12IterationBudget::SettingKey, L"20000000");
    EXPECT_EQ("asks for 2147483647 key-derivation iterations (the MAC: 2147483647), more than the limit of 20000000" +
                  Limit,
              ChargeVisible(der));
    // Too low to take effect, so the message has to show the default of 10000000 again.
    configuration.SetValue(Pkcs12IterationBudget::SettingKey, L"1000");
    EXPECT_EQ("asks for 2147483647 key-derivation iterations (the MAC: 2147483647), more than the limit of 10000000" +
                  Limit,
              ChargeVisible(der));
    // The configuration is shared, so a limit left here would change the outcome of later tests.
    // The expectations above do not end the test when they fail, so this line is still reached.
    configuration.Clear();
}

// Whole opens: a count beyond the limit is refused before any key is derived (a key derived
// with 2^31-1 iterations would take hours), in and outside FIPS mode; a file below it opens.
TEST(Pkcs12IterationBudgetTest, OpeningAFileChargesItFirst)
{
    using Torvex::Pkcs12::X509CertificateAndPrivateKeyOpenSsl;
    ContainerLayout hidden = Layout();
    hidden.macIterations = 1;
    // 1 + 2048 + 200000 = 202049 iterations, well below the default limit, so the file has to
    // open.
    hidden.key = WithIterations(Pbes2(NID_aes_256_cbc), 200000);
    const Bytes good = BuildContainer(hidden);
    // The wide literal has to spell the same password as the Password constant that Layout uses.
    EXPECT_NE(nullptr, X509CertificateAndPrivateKeyOpenSsl::MakeFromDer(View(good), L"budget-password"));
    // The excessive count sits in a different place each time: the MAC, the key bag and the
    // certificate part.
    for (const Bytes& refused : {BuildContainer(MacWritten(Largest)), BuildContainer(KeyWritten(Pbes2(NID_aes_256_cbc), Largest)),
                                 BuildContainer(CertificatesWritten(Pbes2(NID_aes_256_cbc), Largest))})
    {
        EXPECT_THROW(X509CertificateAndPrivateKeyOpenSsl::MakeFromDer(View(refused), L"budget-password"),
                     KeyDerivationLimitException);
    }
}
