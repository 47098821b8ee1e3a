/*
 * Checks the reading of a password line against a source that hands out scripted bytes and then
 * ends or fails. Each table row gives the input, the expected outcome and line, and the number of
 * bytes the reader may take, so reading too far ahead is caught as well as a wrong result. A
 * separate test checks the message made from each outcome.
 */
#include "Core/PasswordLine.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <string>

using Torvex::Core::IByteSource;
using Torvex::Core::PasswordLine;
using Torvex::Core::WipedString;

namespace {

// Bytes from a string, then the end of the input or, when `failAtEnd`, a read error.
class PasswordBytes : public IByteSource
{
public:
    PasswordBytes(std::string bytes, bool failAtEnd) : bytes_(std::move(bytes)), failAtEnd_(failAtEnd) {}

    // Once the bytes are used up, each further call gives the same ending again. `error` is set
    // only together with Failed.
    Result Next(char& byte, boost::system::error_code& error) override
    {
        if (taken_ < bytes_.size())
        {
            byte = bytes_[taken_++];
            return Result::Byte;
        }
        if (failAtEnd_)
        {
            error = boost::system::error_code(EIO, boost::system::system_category());
            return Result::Failed;
        }
        return Result::End;
    }

    // Counts bytes handed out, not calls: "secret" without a line end counts 6, although the
    // reader also has to meet the end.
    std::size_t Taken() const { return taken_; }

private:
    std::string bytes_;
    bool failAtEnd_;
    std::size_t taken_ = 0;
};

// One row. An empty `line` goes with a failure as well as with a password that is really empty, so
// only `outcome` tells them apart.
struct PasswordLineCase
{
    const char* name;
    std::string input;
    bool failAtEnd;
    PasswordLine::Outcome outcome;
    std::string line;
    // How many bytes the reader takes: never more than the line and its end, nor past the bound.
    std::size_t taken;
};

class PasswordLineTest : public ::testing::TestWithParam<PasswordLineCase>
{
};

TEST_P(PasswordLineTest, ReadsTheFirstLineWithinTheBound)
{
    const PasswordLineCase& c = GetParam();
    PasswordBytes input(c.input, c.failAtEnd);
    WipedString line;
    boost::system::error_code error;
    EXPECT_EQ(c.outcome, PasswordLine::Read(input, line, error));
    // After a failure the line must be empty: the "secr" read before an error must not be left
    // behind as a password.
    EXPECT_EQ(c.line, line.Get());
    EXPECT_EQ(c.taken, input.Taken());
}

// The longest password allowed, without its line end. With CR LF such a line takes two bytes more.
// After one extra byte the reader cannot yet refuse, as that byte may be the CR, so rows over the
// bound expect `PasswordMax + 2` bytes taken.
const std::size_t PasswordMax = PasswordLine::MaxLength;
using LineOutcome = PasswordLine::Outcome;

// A zero byte does not stop the reading: "se\0cret" is taken up to and including its line feed, 8
// bytes, before it is refused. When a line is both too long and holds zero bytes, the length
// decides.
INSTANTIATE_TEST_SUITE_P(
    Lines, PasswordLineTest,
    ::testing::Values(
        PasswordLineCase{"LineFeed", "secret\nnext\n", false, LineOutcome::Read, "secret", 7},
        PasswordLineCase{"CarriageReturnLineFeed", "secret\r\nnext", false, LineOutcome::Read, "secret", 8},
        PasswordLineCase{"OnlyOneCarriageReturnGoes", "secret\r\r\n", false, LineOutcome::Read, "secret\r", 9},
        PasswordLineCase{"NoLineEnd", "secret", false, LineOutcome::Read, "secret", 6},
        PasswordLineCase{"EmptyLine", "\n", false, LineOutcome::Read, "", 1},
        PasswordLineCase{"EmptyLineCrLf", "\r\n", false, LineOutcome::Read, "", 2},
        PasswordLineCase{"NothingAtAll", "", false, LineOutcome::Missing, "", 0},
        PasswordLineCase{"AtTheBound", std::string(PasswordMax, 'p') + "\n", false, LineOutcome::Read, std::string(PasswordMax, 'p'), PasswordMax + 1},
        PasswordLineCase{"AtTheBoundCrLf", std::string(PasswordMax, 'p') + "\r\n", false, LineOutcome::Read, std::string(PasswordMax, 'p'),
                 PasswordMax + 2},
        PasswordLineCase{"OneOverTheBound", std::string(PasswordMax + 1, 'p') + "\n", false, LineOutcome::TooLong, "", PasswordMax + 2},
        // The rest of a long line stays unread: its length could be anything.
        PasswordLineCase{"StopsPastTheBound", std::string(PasswordMax + 100, 'p') + "\nnext\n", false, LineOutcome::TooLong, "",
                 PasswordMax + 2},
        PasswordLineCase{"ZeroByte", std::string("se\0cret\n", 8), false, LineOutcome::ZeroByte, "", 8},
        PasswordLineCase{"ZeroByteOverTheBoundIsTooLong", std::string(PasswordMax + 1, '\0') + "\n", false, LineOutcome::TooLong, "",
                 PasswordMax + 2},
        PasswordLineCase{"ReadErrorMidLine", "secr", true, LineOutcome::Unreadable, "", 4},
        PasswordLineCase{"ReadErrorAtOnce", "", true, LineOutcome::Unreadable, "", 0}),
    [](const ::testing::TestParamInfo<PasswordLineCase>& param) { return std::string(param.param.name); });

// The bound is written out as 4096 in the expected text, which does not follow a change of
// MaxLength.
TEST(PasswordLineProblemTest, NamesThePasswordAndTheBound)
{
    const boost::system::error_code none;
    EXPECT_EQ("the new password is longer than 4096 characters",
              PasswordLine::Problem(LineOutcome::TooLong, "new password", none));
    EXPECT_EQ("the password line holds a zero byte, which a PKCS#12 password cannot carry",
              PasswordLine::Problem(LineOutcome::ZeroByte, "password", none));
    EXPECT_EQ("no password on standard input (an empty password is an empty line)",
              PasswordLine::Problem(LineOutcome::Missing, "password", none));
    const boost::system::error_code io(EIO, boost::system::system_category());
    // The expected text takes the system's message from the same code, because its wording differs
    // between platforms.
    EXPECT_EQ("standard input cannot be read: " + io.message(), PasswordLine::Problem(LineOutcome::Unreadable, "password", io));
    // A successful read is no problem and gives an empty text.
    EXPECT_EQ("", PasswordLine::Problem(LineOutcome::Read, "password", none));
}

} // namespace
