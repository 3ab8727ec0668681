/*
 * Checks TextReader, which takes whole lines, comma-separated text fields and numbers from one
 * stream of bytes. The three kinds of read share one position, so what a read takes or leaves
 * behind decides what the next one gets. CR, LF and the CR LF pair are line ends, Ctrl-Z ends the
 * text, and NUL bytes are dropped. Tables of input and expected result cover these rules, and
 * single tests cover the read buffer, the line length limit and mixed reads.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "tests/support/fake_platform.h"
#include "text/number_rules.h"
#include "text/run_time_error.h"
#include "text/text_reads.h"

namespace quivex {
namespace {

using namespace std::string_literals;

// Reads whole lines until the text is used up.
std::vector<std::string> AllLines(TextReader reader) {
    std::vector<std::string> lines;
    // The check comes before the read, because a read at the end throws. A final line end adds no
    // empty line: "abc\r\n" gives one line, not two.
    while (!reader.AtEndOfFile()) {
        lines.push_back(reader.ReadLine());
    }
    return lines;
}

// A comma as the last byte before the end opens no further field, so "a," and then Ctrl-Z gives
// just one field.
std::vector<std::string> AllTextFields(TextReader reader) {
    std::vector<std::string> fields;
    while (!reader.AtEndOfFile()) {
        fields.push_back(reader.ReadTextField());
    }
    return fields;
}

struct LinesCase {
    const char* label;
    std::string text;
    std::vector<std::string> lines;
};

void PrintTo(const LinesCase& c, std::ostream* os) {
    *os << ::testing::PrintToString(c.text);
}

class WholeLineTest : public ::testing::TestWithParam<LinesCase> {};

TEST_P(WholeLineTest, SplitsTheTextIntoItsLines) {
    EXPECT_EQ(AllLines(TextReader::OverText(GetParam().text)), GetParam().lines);
}

// A CR LF pair is one line end, but another byte after CR starts the next line, so "a\r\rb\r"
// holds an empty line between a and b. Literals are split after \x1a because a hex escape takes in
// the hex digits that follow, such as the d of "def". The s suffix keeps the bytes after an
// embedded NUL.
INSTANTIATE_TEST_SUITE_P(
    Files, WholeLineTest,
    ::testing::Values(
        LinesCase{"CarriageReturnLineFeed", "abc\r\ndef\r\n", {"abc", "def"}},
        LinesCase{"CarriageReturnAlone", "abc\rdef\r", {"abc", "def"}},
        LinesCase{"LineFeedAlone", "abc\ndef\n", {"abc", "def"}},
        LinesCase{"LastLineWithoutLineEnd", "abc\r\ndef", {"abc", "def"}},
        LinesCase{"BlanksKept", "  two  blanks  \r\n", {"  two  blanks  "}},
        LinesCase{"QuotesAndCommasKept", "\"a\", b,c\r\n", {"\"a\", b,c"}},
        LinesCase{"NulDropped", "a\0b\0\r\n"s, {"ab"}},
        LinesCase{"OtherByteAfterCarriageReturnStartsTheNextLine", "a\rxy", {"a", "xy"}},
        LinesCase{"EmptyLineBetweenCarriageReturnLineFeedLines", "a\r\n\r\nb\r\n", {"a", "", "b"}},
        LinesCase{"EmptyFirstLine", "\r\nb\r\n", {"", "b"}},
        LinesCase{"EmptyLastLine", "a\r\n\r\n", {"a", ""}},
        LinesCase{"TwoEmptyLines", "\r\n\r\n", {"", ""}},
        LinesCase{"EmptyLineBetweenCarriageReturnLines", "a\r\rb\r", {"a", "", "b"}},
        LinesCase{"EmptyLineBetweenLineFeedLines", "a\n\nb\n", {"a", "", "b"}},
        LinesCase{"CtrlZEndsTheFile",
                  "abc\r\n\x1a"
                  "def\r\n",
                  {"abc"}},
        LinesCase{"CtrlZInsideALine",
                  "ab\x1a"
                  "cd\r\nef\r\n",
                  {"ab"}},
        LinesCase{"CtrlZFirst",
                  "\x1a"
                  "abc\r\n",
                  {}},
        LinesCase{"EmptyText", "", {}}),
    [](const auto& param) { return std::string(param.param.label); });

TEST(TextReaderTest, ALineEndSplitAcrossTheReadBufferIsOneLineEnd) {
    // The reader fills a buffer of 4096 bytes at a time; the pair straddles its edge.
    const std::string first(4095, 'a');
    platform::fake::FakeFiles files;
    // The CR is byte 4095 counted from 0, the last of the first buffer, and the LF opens the
    // second. If the reader forgot the CR between fills, an empty line would come before b. The
    // 5000 c's make a line longer than a buffer.
    files.AddFile("LONG.TXT", first + "\r\n" + "b\r\n" + std::string(5000, 'c') + "\x1a" + "d");
    TextReader reader(files.OpenForReading("LONG.TXT"));
    EXPECT_EQ(reader.ReadLine(), first);
    EXPECT_EQ(reader.ReadLine(), "b");
    EXPECT_EQ(reader.ReadLine(), std::string(5000, 'c'));
    EXPECT_TRUE(reader.AtEndOfFile());
}

TEST(TextReaderTest, EveryReadAtTheEndIsARunTimeError) {
    for (const std::string& text : {""s,
                                    "\x1a"
                                    "abc"s,
                                    "   "s}) {
        SCOPED_TRACE(::testing::PrintToString(text));
        TextReader reader = TextReader::OverText(text);
        if (text == "   ") {
            // Blanks are a line's bytes, but not a field's.
            EXPECT_FALSE(reader.AtEndOfFile());
        } else {
            EXPECT_TRUE(reader.AtEndOfFile());
            EXPECT_THROW(reader.ReadLine(), RunTimeError);
        }
        // A fresh reader for each read keeps the result from depending on what an earlier read has
        // taken. A field read skips the three blanks, meets the end and throws.
        EXPECT_THROW(TextReader::OverText(text).ReadTextField(), RunTimeError);
        EXPECT_THROW(TextReader::OverText(text).ReadNumberField(NumberWidth::k16), RunTimeError);
    }
}

TEST(TextReaderTest, ReadingOnAfterTheLastLineIsARunTimeError) {
    TextReader reader = TextReader::OverText("one\r\n");
    EXPECT_EQ(reader.ReadLine(), "one");
    EXPECT_TRUE(reader.AtEndOfFile());
    EXPECT_THROW(reader.ReadLine(), RunTimeError);
    EXPECT_THROW(reader.ReadTextField(), RunTimeError);
}

// A file of `size` bytes of 'A', made as it is read, that counts the bytes read.
class EndlessLine : public platform::InputFile {
public:
    // The reader takes ownership of the file, so the counter lives outside and must outlive it.
    explicit EndlessLine(std::uint64_t size, std::uint64_t& read) : size_(size), read_(read) {}
    std::uint64_t Size() override { return size_; }
    std::size_t ReadAt(std::uint64_t offset, std::uint8_t* buffer, std::size_t count) override {
        // An offset at or past the end gives 0 bytes; testing that first also keeps size_ - offset
        // from wrapping round, as both are unsigned.
        const std::size_t n = offset >= size_ ? 0 : std::min<std::uint64_t>(count, size_ - offset);
        std::fill_n(buffer, n, 'A');
        read_ += n;
        return n;
    }

private:
    std::uint64_t size_;
    std::uint64_t& read_;
};

using Read = void (*)(TextReader&);
constexpr Read kEveryRead[] = {
    [](TextReader& reader) { reader.ReadLine(); },
    [](TextReader& reader) { reader.ReadTextField(); },
    [](TextReader& reader) { reader.ReadNumberField(NumberWidth::k32); },
};

TEST(TextReaderTest, ALineOf64KiBIsReadAndALongerOneIsARunTimeError) {
    // Blanks, then a number: a line, a text field and a number field alike.
    const std::string longest = std::string(TextReader::kLongestLine - 1, ' ') + "7";
    for (const Read read : kEveryRead) {
        TextReader fits = TextReader::OverText(longest + "\r\n" + longest);
        EXPECT_NO_THROW(read(fits));
        EXPECT_NO_THROW(read(fits)) << "each line has its own room";
        TextReader tooLong = TextReader::OverText("1\r\n " + longest + "\r\n");
        read(tooLong);
        EXPECT_THROW(read(tooLong), RunTimeError);
    }
    // A quoted text goes on over its line ends; each of its lines has the room of one.
    const std::string text(TextReader::kLongestLine - 1, 'q');
    TextReader quoted = TextReader::OverText("\"" + text + "\r\n" + text + "\"");
    EXPECT_EQ(quoted.ReadTextField().size(), 2 * text.size() + 2);
    TextReader quotedTooLong = TextReader::OverText("\"" + text + "q\"");
    EXPECT_THROW(quotedTooLong.ReadTextField(), RunTimeError);
}

TEST(TextReaderTest, AFileOfOneHugeLineIsReadNoFurtherThanItsFirst64KiB) {
    for (const Read read : kEveryRead) {
        std::uint64_t bytesRead = 0;
        TextReader reader(std::make_unique<EndlessLine>(std::uint64_t{4} << 30, bytesRead));
        try {
            read(reader);
            ADD_FAILURE() << "a 4 GiB line was read";
        } catch (const RunTimeError& error) {
            EXPECT_STREQ(error.what(),
                         "a line is longer than 65536 bytes; the file is read no further");
        }
        // The reader fetches 4096 bytes at a time, so it may hold up to one buffer beyond the
        // limit: 65536 + 4096 = 69632 bytes.
        EXPECT_LE(bytesRead, TextReader::kLongestLine + 4096);
    }
}

struct FieldsCase {
    const char* label;
    std::string text;
    std::vector<std::string> fields;
};

void PrintTo(const FieldsCase& c, std::ostream* os) {
    *os << ::testing::PrintToString(c.text);
}

class TextFieldTest : public ::testing::TestWithParam<FieldsCase> {};

TEST_P(TextFieldTest, TakesEachFieldInTurn) {
    EXPECT_EQ(AllTextFields(TextReader::OverText(GetParam().text)), GetParam().fields);
}

// A field ends at a comma or a line end, which is taken with it: in "a,\r\nb" the comma ends a, so
// the CR LF ends an empty field. Quotes count only at the start of a field. After a closing quote,
// blanks and one comma or line end are taken, but another byte stays: "q"x,y gives q, x and y.
// Blanks and tabs go at the front, while only blanks go at the back.
INSTANTIATE_TEST_SUITE_P(
    Files, TextFieldTest,
    ::testing::Values(
        FieldsCase{"CommasOnOneLine", "a,b,c\r\n", {"a", "b", "c"}},
        FieldsCase{"OneToALine", "a\r\nb\r\nc\r\n", {"a", "b", "c"}},
        FieldsCase{"OneToALineWithLineFeeds", "a\nb\nc\n", {"a", "b", "c"}},
        FieldsCase{"OneToALineWithCarriageReturns", "a\rb\rc\r", {"a", "b", "c"}},
        FieldsCase{"BlanksAroundTrimmed", "  a b  ,  c  \r\n", {"a b", "c"}},
        FieldsCase{"LeadingTabsGoTrailingTabsStay", "\t x\t\r\n", {"x\t"}},
        FieldsCase{"QuotedCommasAndBlanksKept", "\"  x, y \",z\r\n", {"  x, y ", "z"}},
        FieldsCase{"QuotedLineEndsKept", "\"a\r\nb\",c\r\n", {"a\r\nb", "c"}},
        FieldsCase{"BlanksAfterClosingQuoteThenComma", "\"q\"   ,next\r\n", {"q", "next"}},
        FieldsCase{"BlanksAfterClosingQuoteThenLineEnd", "\"q\"  \r\nnext\r\n", {"q", "next"}},
        FieldsCase{"ByteAfterClosingQuoteIsLeftForTheNextRead", "\"q\"x,y\r\n", {"q", "x", "y"}},
        FieldsCase{"QuoteUnclosedRunsToTheEnd", "\"a,b\r\n", {"a,b\r\n"}},
        FieldsCase{"QuoteInsideAPlainFieldKept", "a\"b,c\r\n", {"a\"b", "c"}},
        FieldsCase{"EmptyLinesAreEmptyFields", "\r\n\r\nx\r\n", {"", "", "x"}},
        FieldsCase{"EmptyLinesWithLineFeeds", "\n\nx\n", {"", "", "x"}},
        FieldsCase{"CommaThenLineEndIsAnEmptyField", "a,\r\nb\r\n", {"a", "", "b"}},
        FieldsCase{"NulDropped", "a\0b,c\r\n"s, {"ab", "c"}},
        FieldsCase{"LastFieldWithoutLineEnd", "a,b", {"a", "b"}},
        FieldsCase{"NothingAfterCtrlZ",
                   "a,\x1a"
                   "b,c\r\n",
                   {"a"}},
        FieldsCase{"CtrlZInsideAField",
                   "ab\x1a"
                   "cd",
                   {"ab"}},
        FieldsCase{"EscapeBytesTakenAsTheyStand", "\x1b[1;33m\r\n", {"\x1b[1;33m"}}),
    [](const auto& param) { return std::string(param.param.label); });

struct NumberCase {
    const char* label;
    std::string text;
    NumberWidth width;
    std::int32_t value;
};

void PrintTo(const NumberCase& c, std::ostream* os) {
    *os << ::testing::PrintToString(c.text);
}

class NumberFieldTest : public ::testing::TestWithParam<NumberCase> {};

TEST_P(NumberFieldTest, ReadsTheNumberByItsRules) {
    TextReader reader = TextReader::OverText(GetParam().text);
    EXPECT_EQ(reader.ReadNumberField(GetParam().width), GetParam().value);
}

constexpr NumberWidth k16 = NumberWidth::k16;
constexpr NumberWidth k32 = NumberWidth::k32;

// Hex and octal numbers are cut to the width and read as signed: &H18000 keeps the low word 8000
// hex, which is -32768 in 16 bits. &O178 stops at the 8 and gives 17 octal, 15. Decimal numbers
// round to the nearest integer with halves going to the even one, so 2.5 gives 2 and 3.5 gives 4;
// 25E-1 is scaled to 2.5 before it is rounded. Text with no digits gives 0 and no error.
INSTANTIATE_TEST_SUITE_P(
    Numbers, NumberFieldTest,
    ::testing::Values(
        NumberCase{"Plain", "100\r\n", k16, 100},
        NumberCase{"BlanksAround", "   42   \r\n", k16, 42},
        NumberCase{"Negative", "-17", k16, -17}, NumberCase{"PlusSign", "+7", k16, 7},
        NumberCase{"Hex", "&H3F8\r\n", k16, 1016}, NumberCase{"HexLowerCase", "&h3f8", k16, 1016},
        NumberCase{"Octal", "&O17", k16, 15}, NumberCase{"OctalStopsAtEight", "&O178", k16, 15},
        NumberCase{"HexWithoutDigits", "&H", k16, 0},
        NumberCase{"HexWrapsTo16Bits", "&HFFFF", k16, -1},
        NumberCase{"HexBeyond16BitsKeepsTheLowWord", "&H18000", k16, -32768},
        NumberCase{"HexFitsIn32Bits", "&HFFFF", k32, 65535},
        NumberCase{"HexWrapsTo32Bits", "&HFFFFFFFF", k32, -1},
        NumberCase{"OctalWrapsTo16Bits", "&O177777", k16, -1},
        NumberCase{"HalfRoundsDownToEven", "2.5", k16, 2},
        NumberCase{"HalfRoundsUpToEven", "3.5", k16, 4},
        NumberCase{"NegativeHalfToEven", "-2.5", k16, -2},
        NumberCase{"NegativeHalfUpToEven", "-3.5", k16, -4},
        NumberCase{"HalfOfOneToEven", "0.5", k16, 0},
        NumberCase{"AboveHalfRoundsUp", "2.51", k16, 3},
        NumberCase{"FractionWithoutInteger", ".75", k16, 1},
        NumberCase{"Exponent", "1E3", k16, 1000},
        NumberCase{"ExponentLowerCase", "1.5e2", k16, 150},
        NumberCase{"NegativeExponentThenHalfToEven", "25E-1", k16, 2},
        NumberCase{"DoubleExponentLetter", "1D2", k16, 100},
        NumberCase{"ExponentWithoutDigitsIgnored", "7E", k16, 7},
        NumberCase{"LettersOnly", "abc\r\n", k16, 0}, NumberCase{"SignOnly", "-", k16, 0},
        NumberCase{"DigitsThenLetters", "12abc", k16, 12},
        NumberCase{"EmptyLine", "\r\n5\r\n", k16, 0}, NumberCase{"Largest16", "32767", k16, 32767},
        NumberCase{"Smallest16", "-32768", k16, -32768},
        NumberCase{"FractionBelowTheEdge", "32767.4", k16, 32767},
        NumberCase{"Above16In32", "70000", k32, 70000},
        NumberCase{"Largest32", "2147483647", k32, 2147483647},
        NumberCase{"Smallest32", "-2147483648", k32, INT32_MIN},
        NumberCase{"LineFeedEnded", "9\n8\n", k16, 9},
        NumberCase{"CtrlZEnded",
                   "12\x1a"
                   "34",
                   k16, 12}),
    [](const auto& param) { return std::string(param.param.label); });

struct OutOfRangeCase {
    const char* label;
    std::string text;
    NumberWidth width;
};

void PrintTo(const OutOfRangeCase& c, std::ostream* os) {
    *os << ::testing::PrintToString(c.text);
}

class NumberOutOfRangeTest : public ::testing::TestWithParam<OutOfRangeCase> {};

TEST_P(NumberOutOfRangeTest, IsARunTimeError) {
    TextReader reader = TextReader::OverText(GetParam().text);
    EXPECT_THROW(reader.ReadNumberField(GetParam().width), RunTimeError);
}

// Decimal numbers outside the width throw where hex and octal ones wrap. The range is tested after
// rounding: 32767.4 becomes 32767 and fits, while 32767.5 goes to the even 32768 and does not.
// 1E400 lies beyond a double as well and has to end in the same error.
INSTANTIATE_TEST_SUITE_P(Numbers, NumberOutOfRangeTest,
                         ::testing::Values(OutOfRangeCase{"OneAbove16", "32768", k16},
                                           OutOfRangeCase{"OneBelow16", "-32769", k16},
                                           OutOfRangeCase{"HalfAboveTheEdgeRoundsOut", "32767.5",
                                                          k16},
                                           OutOfRangeCase{"ExponentOut16", "1E5", k16},
                                           OutOfRangeCase{"HugeExponent", "1E400", k32},
                                           OutOfRangeCase{"OneAbove32", "2147483648", k32},
                                           OutOfRangeCase{"OneBelow32", "-2147483649", k32}),
                         [](const auto& param) { return std::string(param.param.label); });

TEST(NumberFieldReadTest, AWordAfterABlankIsLeftForTheNextRead) {
    TextReader reader = TextReader::OverText("30 minutes\r\nnext\r\n");
    // The blank after 30 ends the number and is taken; the m is neither a comma nor a line end, so
    // it stays and the next read starts with it.
    EXPECT_EQ(reader.ReadNumberField(k16), 30);
    EXPECT_EQ(reader.ReadLine(), "minutes");
    EXPECT_EQ(reader.ReadLine(), "next");
    EXPECT_TRUE(reader.AtEndOfFile());
}

TEST(NumberFieldReadTest, BlanksThenACommaOrALineEndAreTaken) {
    // The read of 30 takes the blanks and the comma, that of 7 its blanks and the CR LF. The 8 is
    // ended by its comma, so the CR LF behind it is left and the next ReadLine returns an empty
    // line.
    TextReader reader = TextReader::OverText("30   ,7  \r\n8,\r\nlast");
    EXPECT_EQ(reader.ReadNumberField(k16), 30);
    EXPECT_EQ(reader.ReadNumberField(k16), 7);
    EXPECT_EQ(reader.ReadNumberField(k16), 8);
    EXPECT_EQ(reader.ReadLine(), "");
    EXPECT_EQ(reader.ReadLine(), "last");
}

TEST(NumberFieldReadTest, EndsAtEachKindOfLineEnd) {
    for (const char* lineEnd : {"\r\n", "\r", "\n"}) {
        SCOPED_TRACE(::testing::PrintToString(lineEnd));
        // If the number left its line end behind, or just the LF of a pair, ReadLine would return
        // an empty line instead of "after".
        TextReader reader = TextReader::OverText("5" + std::string(lineEnd) + "after");
        EXPECT_EQ(reader.ReadNumberField(k16), 5);
        EXPECT_EQ(reader.ReadLine(), "after");
    }
}

TEST(NumberFieldReadTest, ANumberMixedWithTheOtherReads) {
    // How the drop file is read: lines, then numbers, then lines again.
    TextReader reader = TextReader::OverText("SYSOP\r\n 50\r\nY\r\n&H2F8\r\n\r\nBoard, Name \r\n");
    EXPECT_EQ(reader.ReadLine(), "SYSOP");
    EXPECT_EQ(reader.ReadNumberField(k16), 50);
    EXPECT_EQ(reader.ReadLine(), "Y");
    // 2F8 hex is 760. This read takes its own line end, so the next ReadLine returns the empty
    // line that follows and not the rest of this one.
    EXPECT_EQ(reader.ReadNumberField(k32), 760);
    EXPECT_EQ(reader.ReadLine(), "");
    // ReadLine keeps the comma and the last blank, where ReadTextField would stop at the comma and
    // return Board alone.
    EXPECT_EQ(reader.ReadLine(), "Board, Name ");
    EXPECT_TRUE(reader.AtEndOfFile());
}

}  // namespace
}  // namespace quivex
