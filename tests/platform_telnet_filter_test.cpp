/*
 * Feeds a Telnet filter bytes from both ends and compares what comes out with exact expected
 * strings. Caller input splits into two streams, text for the door and answers for the wire, while
 * door text takes a single path out. The fixture opens its filter first, so each test begins after
 * the offer, and the filter then carries its parsing and option state from one call to the next.
 * Two tables cover receiving and sending, and the tests after them cover the round trip, the limit
 * on repeated negotiation and the single offer.
 */
#include "platform/telnet_filter.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "support/line_test_support.h"

namespace quivex::platform {
namespace {

using quivex::testing::EveryByteValue;
using quivex::testing::kCaseName;

// Telnet's bytes, spelt out so that a case reads as it goes over the wire.
constexpr char kIac = '\xFF';
constexpr char kDont = '\xFE';
constexpr char kDo = '\xFD';
constexpr char kWont = '\xFC';
constexpr char kWill = '\xFB';
constexpr char kSb = '\xFA';
constexpr char kSe = '\xF0';
constexpr char kNop = '\xF1';
constexpr char kAyt = '\xF6';
constexpr char kGa = '\xF9';
constexpr char kBreak = '\xF3';
constexpr char kInterrupt = '\xF4';
constexpr char kEraseChar = '\xF7';
// This option's code is a NUL, so a sequence that holds it has to be built with an explicit length
// and cannot come from a plain C string.
constexpr char kBinary = '\x00';
constexpr char kEcho = '\x01';
constexpr char kSga = '\x03';
constexpr char kTtype = '\x18';
constexpr char kNaws = '\x1F';
constexpr char kLinemode = '\x22';
constexpr char kEnviron = '\x24';
constexpr char kCompress2 = '\x56';

// The initializer list gives the string its length, so a NUL among the bytes is kept. Building
// from a char pointer would stop at the first one.
std::string Bytes(std::initializer_list<char> bytes) {
    return std::string(bytes);
}

// Because these two WILLs are already out, a later DO or DONT for echo or go-ahead suppression
// counts as the caller's reply to them, and the table expects no answer to it.
const std::string kOffer = Bytes({kIac, kWill, kEcho, kIac, kWill, kSga});

// Text is what goes on to the door and answers is what goes back to the caller. Keeping them apart
// shows a negotiation byte that leaks into the wrong stream.
struct Received {
    std::string text;
    std::string answers;
};

// A filter as the line holds it: opened, its offer already sent.
class TelnetFilterTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string offer;
        filter_.Open(offer);
        // A fatal failure in SetUp skips the test body, so no case runs against a filter whose
        // opening state differs from the one the tables assume.
        ASSERT_EQ(offer, kOffer);
    }

    // The strings are new for each call but the filter is not: a second call in the same test goes
    // on from the option and parsing state the first one left.
    Received Receive(std::string_view fromCaller) {
        Received received;
        filter_.Receive(fromCaller, received.text, received.answers);
        return received;
    }

    // The same bytes one at a time, as a slow connection may deliver them.
    Received ReceiveByteByByte(std::string_view fromCaller) {
        Received received;
        for (const char byte : fromCaller) {
            // Each view covers just the one char. Both strings are passed again every time, so the
            // filter has to append to them, and whatever it needs from earlier bytes must be in
            // its own state.
            filter_.Receive({&byte, 1}, received.text, received.answers);
        }
        return received;
    }

    std::string Send(std::string_view text) {
        std::string wire;
        filter_.Send(text, wire);
        return wire;
    }

    TelnetFilter filter_;
};

// The byte fields are std::string because several cases contain NULs, which a const char* could
// not carry.
struct ReceiveCase {
    const char* name;
    std::string fromCaller;
    std::string text;
    std::string answers;
};

class TelnetFilterReceiveTable : public TelnetFilterTest,
                                 public ::testing::WithParamInterface<ReceiveCase> {};

TEST_P(TelnetFilterReceiveTable, OnlyTextReachesTheDoorAndOptionsAreAnswered) {
    const Received whole = Receive(GetParam().fromCaller);
    EXPECT_EQ(whole.text, GetParam().text);
    EXPECT_EQ(whole.answers, GetParam().answers);
}

// With IAC IAC, for example, the first read holds only 0xFF and must yield nothing. The second
// completes the pair and yields one 0xFF. The expected values are those of the whole read.
TEST_P(TelnetFilterReceiveTable, SequencesSplitBetweenReadsAreTakenUpWhereTheyEnded) {
    const Received split = ReceiveByteByByte(GetParam().fromCaller);
    EXPECT_EQ(split.text, GetParam().text);
    EXPECT_EQ(split.answers, GetParam().answers);
}

// A WILL is answered with DO or DONT, and a DO with WILL or WONT. In NegotiationAmongKeystrokes,
// WILL NAWS draws DONT NAWS, DO TTYPE draws WONT TTYPE, and "smi" is left as text. In
// LoneLfAndNulStay the first NUL follows a line feed and stays, while the last follows a CR and is
// dropped, so five bytes become four. Literals are broken after \xFF where a letter such as b
// would otherwise be read as part of the hex escape.
INSTANTIATE_TEST_SUITE_P(
    Cases, TelnetFilterReceiveTable,
    ::testing::Values(
        ReceiveCase{"PlainKeystrokes", "smith\r", "smith\r", ""},
        ReceiveCase{"IacIacIsOneFF", Bytes({'a', kIac, kIac, 'b'}),
                    "a\xFF"
                    "b",
                    ""},
        ReceiveCase{"NegotiationAmongKeystrokes",
                    Bytes({'s', kIac, kWill, kNaws, 'm', kIac, kDo, kTtype, 'i'}), "smi",
                    Bytes({kIac, kDont, kNaws, kIac, kWont, kTtype})},
        ReceiveCase{"WindowSizeSubnegotiation",
                    Bytes({'a', kIac, kSb, kNaws, 0, 80, 0, 24, kIac, kSe, 'b'}), "ab", ""},
        // A width of 255 is sent doubled inside the subnegotiation.
        ReceiveCase{"SubnegotiationHoldingIacIac",
                    Bytes({kIac, kSb, kNaws, 0, kIac, kIac, 0, 24, kIac, kSe, 'z'}), "z", ""},
        ReceiveCase{"TerminalTypeSubnegotiation",
                    Bytes({kIac, kSb, kTtype, 0, 'A', 'N', 'S', 'I', kIac, kSe, 'q'}), "q", ""},
        ReceiveCase{"CommandsWithoutOptions",
                    Bytes({'1', kIac, kNop, kIac, kAyt, '2', kIac, kGa, kIac, kBreak, kIac,
                           kInterrupt, kIac, kEraseChar, '3'}),
                    "123", ""},
        ReceiveCase{"AgreementToTheOfferIsNotAnswered",
                    Bytes({kIac, kDo, kEcho, kIac, kDo, kSga, 'x'}), "x", ""},
        ReceiveCase{"RefusalOfTheOfferIsNotAnswered",
                    Bytes({kIac, kDont, kEcho, kIac, kDont, kSga, 'x'}), "x", ""},
        ReceiveCase{"CallerSuppressingGoAheadsIsTaken", Bytes({kIac, kWill, kSga}), "",
                    Bytes({kIac, kDo, kSga})},
        ReceiveCase{"BinaryIsTakenBothWays", Bytes({kIac, kWill, kBinary, kIac, kDo, kBinary}), "",
                    Bytes({kIac, kDo, kBinary, kIac, kWill, kBinary})},
        ReceiveCase{"CallerEchoingIsRefused", Bytes({kIac, kWill, kEcho}), "",
                    Bytes({kIac, kDont, kEcho})},
        ReceiveCase{"LineModeIsRefused", Bytes({kIac, kWill, kLinemode, kIac, kDo, kLinemode}), "",
                    Bytes({kIac, kDont, kLinemode, kIac, kWont, kLinemode})},
        // A repeated offer asks for nothing new: refused once, whatever comes between.
        ReceiveCase{"RepeatedOfferIsRefusedOnce",
                    Bytes({kIac, kWill, kTtype, 'a', kIac, kWill, kTtype, kIac, kNop, kIac, kWill,
                           kTtype, 'b'}),
                    "ab", Bytes({kIac, kDont, kTtype})},
        ReceiveCase{"OfferAfterItsWithdrawalIsRefusedAgain",
                    Bytes({kIac, kWill, kTtype, kIac, kWont, kTtype, kIac, kWill, kTtype}), "",
                    Bytes({kIac, kDont, kTtype, kIac, kDont, kTtype})},
        ReceiveCase{"RepeatsOfOtherOptionsBetweenCount",
                    Bytes({kIac, kWill, kTtype, kIac, kWill, kNaws, kIac, kWill, kTtype}), "",
                    Bytes({kIac, kDont, kTtype, kIac, kDont, kNaws})},
        // Subnegotiations stay out however they are made: longer than any buffer, asking for
        // compressed input, or cut short by a command after one that cannot be read.
        ReceiveCase{
            "SubnegotiationLongerThanAnyBuffer",
            Bytes({kIac, kSb, kTtype}) + std::string(20000, 'A') + Bytes({kIac, kSe}) + "ok", "ok",
            ""},
        ReceiveCase{"Compress2SubnegotiationIsNoCompression",
                    Bytes({kIac, kSb, kCompress2, kIac, kSe}) + "smith\r", "smith\r", ""},
        ReceiveCase{
            "UnreadableSubnegotiationCutShortByAnother",
            Bytes({kIac, kSb, kEnviron, '\x02', kIac, kSb, kEcho, 'a', 'b', kIac, kSe, 'x'}), "x",
            ""},
        ReceiveCase{"CrNulIsEnter", std::string("q\r\0x", 4), "q\rx", ""},
        ReceiveCase{"CrLfIsEnter", "q\r\nx", "q\rx", ""},
        ReceiveCase{"CrLfAcrossANegotiation", Bytes({'\r', kIac, kNop, '\n', 'x'}), "\rx", ""},
        ReceiveCase{"LoneLfAndNulStay", std::string("\n\0\r\r\0", 5), std::string("\n\0\r\r", 4),
                    ""}),
    kCaseName);

struct SendCase {
    const char* name;
    std::string text;
    std::string wire;
};

class TelnetFilterSendTable : public TelnetFilterTest,
                              public ::testing::WithParamInterface<SendCase> {};

TEST_P(TelnetFilterSendTable, DoorTextGoesOutAsTelnetWantsIt) {
    EXPECT_EQ(Send(GetParam().text), GetParam().wire);
}

// A CR gets a NUL unless a line feed follows it in the same text. In CrBeforeALineEnd the first CR
// is followed by another CR and becomes CR NUL, while the second belongs to the line end and stays
// as it is, giving four bytes. A CR that ends the text gets its NUL at once, without waiting for
// the next Send.
INSTANTIATE_TEST_SUITE_P(
    Cases, TelnetFilterSendTable,
    ::testing::Values(SendCase{"PlainText", "Smith, John", "Smith, John"},
                      SendCase{"AnsiSequence", "\x1b[1A\x1b[78D\x1b[K", "\x1b[1A\x1b[78D\x1b[K"},
                      SendCase{"FFDoubled",
                               "a\xFF"
                               "b\xFF",
                               "a\xFF\xFF"
                               "b\xFF\xFF"},
                      SendCase{"LineEndUnchanged", "line\r\n", "line\r\n"},
                      SendCase{"BareCrGetsNul", "a\rb", std::string("a\r\0b", 4)},
                      SendCase{"CrEndingTheTextIsBare", "\r", std::string("\r\0", 2)},
                      SendCase{"CrBeforeALineEnd", "\r\r\n", std::string("\r\0\r\n", 4)},
                      SendCase{"LoneLfAndNulUnchanged", std::string("\n\0", 2),
                               std::string("\n\0", 2)}),
    kCaseName);

TEST_F(TelnetFilterTest, EveryByteValueSurvivesTheWayThereAndBack) {
    const std::string wire = Send(EveryByteValue());
    EXPECT_EQ(wire.size(), 256u + 2u);  // the CR's NUL and the second 0xFF

    // This filter is never opened, so receiving must work without an offer. The doubled 0xFF has
    // to come back as data, not as a command, which is why no answers are expected.
    TelnetFilter farEnd;
    std::string text;
    std::string answers;
    farEnd.Receive(wire, text, answers);
    EXPECT_EQ(text, EveryByteValue());
    EXPECT_EQ(answers, "");
}

// An option switched off and on again without end is answered as its first switches are, and
// no more; the other options and the text go on as before.
TEST_F(TelnetFilterTest, AnOptionFlippedOverAndOverIsAnsweredABoundedNumberOfTimes) {
    // One flip is two negotiations of the same option, an off and an on, so the loop below halves
    // the limit to get the number of flips that reaches it.
    const std::string flip = Bytes({kIac, kDont, kEcho, kIac, kDo, kEcho});
    std::string flips;
    for (int i = 0; i < 1000; ++i) {
        flips += flip;
    }
    TelnetFilter fresh;
    std::string ignored;
    fresh.Open(ignored);
    std::string text;
    std::string firstAnswers;
    for (int i = 0; i < TelnetFilter::kNegotiationsPerOption / 2; ++i) {
        fresh.Receive(flip, text, firstAnswers);
    }
    // Without this check the comparison below could pass with both sides empty.
    ASSERT_NE(firstAnswers, "");
    // Both filters start from the same state, opened and nothing received, so a thousand flips
    // must give exactly the answers that the flips within the limit gave.
    EXPECT_EQ(Receive(flips).answers, firstAnswers);

    // The one answer expected is to the terminal type, which has not been negotiated before. The
    // further DONT for echo adds nothing, and the letter still gets through.
    const Received after = Receive(Bytes({'x', kIac, kWill, kTtype, kIac, kDont, kEcho}));
    EXPECT_EQ(after.text, "x");
    EXPECT_EQ(after.answers, Bytes({kIac, kDont, kTtype}));
}

// SetUp has already opened this filter, so the second Open must leave the empty string empty.
TEST_F(TelnetFilterTest, AnOfferIsMadeOnce) {
    std::string again;
    filter_.Open(again);
    EXPECT_EQ(again, "");
}

}  // namespace
}  // namespace quivex::platform
