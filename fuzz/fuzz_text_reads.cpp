// The reads of the board's text files over any bytes, then a whole local session whose
// configuration file is those bytes.

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz/fuzz_checks.h"
#include "session/door.h"
#include "tests/support/fake_platform.h"
#include "text/number_rules.h"
#include "text/run_time_error.h"
#include "text/text_reads.h"

namespace {

using quivex::TextReader;

constexpr char kCtrlZ = 26;
constexpr std::size_t kMostReads = 16;
constexpr char kEndedMark[] = "<ended>";
constexpr char kFailedMark[] = "<failed>";

bool Has(std::string_view text, char c) {
    return text.find(c) != std::string_view::npos;
}

// A line holds no line feed (one always ends it); a carriage return can only be its first byte,
// right after the line feed that ended the line before.
void CheckLine(std::string_view line) {
    Require(!Has(line, '\0') && !Has(line, '\n') && !Has(line, kCtrlZ));
    Require(line.find('\r', 1) == std::string_view::npos);
}

// Only a field in double quotes keeps commas, line ends, NUL bytes, leading blanks or tabs and
// trailing blanks, and such a field cannot hold a double quote.
void CheckTextField(std::string_view field) {
    Require(!Has(field, kCtrlZ));
    const bool onlyQuoted =
        Has(field, ',') || Has(field, '\r') || Has(field, '\n') || Has(field, '\0') ||
        (!field.empty() && (field.front() == ' ' || field.front() == '\t' || field.back() == ' '));
    Require(!onlyQuoted || !Has(field, '"'));
}

// One read chosen by the op byte; its result written as text for comparing runs.
std::string DoRead(TextReader& reader, std::uint8_t op) {
    switch (op % 4) {
        case 0:
            return reader.AtEndOfFile() ? "<at end>" : "<not at end>";
        case 1: {
            const std::string line = reader.ReadLine();
            CheckLine(line);
            return line;
        }
        case 2: {
            const std::string field = reader.ReadTextField();
            CheckTextField(field);
            return field;
        }
        default: {
            const bool wide = (op & 4) != 0;
            const std::int32_t number =
                reader.ReadNumberField(wide ? quivex::NumberWidth::k32 : quivex::NumberWidth::k16);
            Require(wide || (number >= -32768 && number <= 32767));
            return std::to_string(number);
        }
    }
}

// Every read that finds the file ended fails, and the file stays ended.
std::vector<std::string> ReadAll(std::string_view text, std::string_view ops) {
    TextReader reader = TextReader::OverText(text);
    std::vector<std::string> results;
    for (const char byte : ops) {
        const auto op = static_cast<std::uint8_t>(byte);
        const bool ended = reader.AtEndOfFile();
        try {
            results.push_back(DoRead(reader, op));
            Require(!ended || op % 4 == 0);
        } catch (const quivex::RunTimeError&) {
            results.push_back(ended ? kEndedMark : kFailedMark);
        }
        Require(!ended || reader.AtEndOfFile());
    }
    return results;
}

// Nothing after the first Ctrl-Z is ever read.
void CheckReads(std::string_view text, std::string_view ops) {
    const std::string_view beforeEnd = text.substr(0, text.find(kCtrlZ));
    const std::vector<std::string> results = ReadAll(text, ops);
    Require(results == ReadAll(beforeEnd, ops));
    Require(results == ReadAll(std::string(beforeEnd) + kCtrlZ + std::string(text), ops));
}

std::string Without(std::string_view text, std::string_view bytes) {
    std::string kept;
    std::copy_if(text.begin(), text.end(), std::back_inserter(kept),
                 [bytes](char c) { return !Has(bytes, c); });
    return kept;
}

// Any text without a double quote or Ctrl-Z comes back whole from between double quotes.
void CheckQuotedRoundTrip(std::string_view text) {
    const std::string field = Without(text, std::string("\"") + kCtrlZ);
    TextReader reader = TextReader::OverText("  \"" + field + "\"  ,");
    Require(reader.ReadTextField() == field);
    Require(reader.AtEndOfFile());
}

// A plain field comes back without its leading blanks and tabs and its trailing blanks.
void CheckPlainRoundTrip(std::string_view text) {
    const std::string field = Without(text, std::string(",\r\n\0", 4) + kCtrlZ);
    const std::size_t firstByte = field.find_first_not_of(' ');
    if (firstByte != std::string::npos && field[firstByte] == '"') {
        return;  // that is a quoted field
    }
    std::string expected = field;
    expected.erase(0, expected.find_first_not_of(" \t"));
    expected.erase(expected.find_last_not_of(' ') + 1);
    TextReader reader = TextReader::OverText(field + "\r\n");
    Require(reader.ReadTextField() == expected);
    Require(reader.AtEndOfFile());
}

// The first two bytes of the text as a 16-bit number, written in each of the ways a number field
// may hold it, come back as that number; a half is rounded to the even neighbour, and a result
// beyond the 16-bit range fails.
void CheckNumberRoundTrip(std::string_view text) {
    if (text.size() < 2) {
        return;
    }
    const auto bits = static_cast<std::uint16_t>(static_cast<std::uint8_t>(text[0]) |
                                                 static_cast<std::uint8_t>(text[1]) << 8);
    const auto value = static_cast<std::int16_t>(bits);
    char radix[3][16];
    std::snprintf(radix[0], sizeof radix[0], "&H%X", bits);
    std::snprintf(radix[1], sizeof radix[1], "&h%x", bits);
    std::snprintf(radix[2], sizeof radix[2], "&O%o", bits);
    for (const char* written : radix) {
        TextReader reader = TextReader::OverText(std::string(written) + "\r\n");
        Require(reader.ReadNumberField(quivex::NumberWidth::k16) == value);
    }
    const std::string decimal = std::to_string(value);
    for (const std::string& written : {decimal, decimal + ".5", decimal + "E0", "0" + decimal}) {
        TextReader reader = TextReader::OverText("  " + written + "  ,");
        const double expected = std::nearbyint(std::stod(written));
        try {
            Require(reader.ReadNumberField(quivex::NumberWidth::k16) == expected);
        } catch (const quivex::RunTimeError&) {
            Require(expected > 32767 || expected < -32768);
        }
        Require(reader.AtEndOfFile());
    }
}

// The configuration file of a local session; any file must end the session with a farewell.
std::string SessionWithConfigShows(std::string config) {
    quivex::platform::fake::FakePlatform fake;
    fake.files.AddFolder("C:\\BBS\\MWORK");
    fake.files.AddFile("QUIVEX.CFG", std::move(config));
    fake.console.Type("q\r");
    return LocalSessionShows(fake);
}

// Nothing after a Ctrl-Z in the configuration file is ever read.
void CheckConfigFile(const std::string& config) {
    Require(SessionWithConfigShows(config) == SessionWithConfigShows(config + kCtrlZ + config));
}

}  // namespace

// Byte 0 gives the number of reads, the next bytes choose them, the rest is the text.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    if (input.empty()) {
        return 0;
    }
    const std::size_t reads =
        std::min<std::size_t>(static_cast<std::uint8_t>(input[0]) % (kMostReads + 1), size - 1);
    const std::string_view ops = input.substr(1, reads);
    const std::string_view text = input.substr(1 + reads);
    CheckReads(text, ops);
    CheckQuotedRoundTrip(text);
    CheckPlainRoundTrip(text);
    CheckNumberRoundTrip(text);
    CheckConfigFile(std::string(input));
    return 0;
}
