// One user record taken apart and matched against a query, then a whole local session searching
// a users file made of the same bytes.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

#include "fuzz/fuzz_checks.h"
#include "search/record_filter.h"
#include "search/scan_and_list.h"
#include "search/search_query.h"
#include "search/users_file.h"
#include "session/door.h"
#include "tests/support/fake_platform.h"
#include "tests/support/reference_search.h"
#include "text/run_time_error.h"

namespace {

using quivex::UserRecord;

// The four fields a result line prints. Positions count from 1, as in the rest of the record
// checks.
constexpr int kTextFields[] = {quivex::kNamePos, quivex::kCityPos, quivex::kLastCallPos,
                               quivex::kAliasPos};
constexpr char kUsersFile[] = "C:\\BBS\\MWORK\\USERS.DAT";
constexpr char kConfig[] = "C:\\BBS\r\nC:\\BBS\\DROP\r\n100\r\n";
// Every query is followed by empty answers for the page pauses it may hold; at the prompt an
// empty line is only refused.
constexpr char kKeys[] = "smith\r\r\r\r#0+\r\r\r\r$al\r\r\r\r@dallas\r\r\r\r#100-\r\r\r\rq\r";

// The text from the position up to the first NUL at or after it; none when there is no NUL.
std::optional<std::string> ExpectedField(const UserRecord& record, int position) {
    // Positions start at 1 and offsets at 0, hence the subtraction. The scan runs to the end of
    // the record, not of the field, so a field without its own NUL reads on into the bytes after
    // it.
    const auto start = record.bytes.begin() + (position - 1);
    const auto end = std::find(start, record.bytes.end(), 0);
    // None is not the same as empty: a NUL right at the position gives an empty string, which
    // counts as a delimited field.
    if (end == record.bytes.end()) {
        return std::nullopt;
    }
    return std::string(start, end);
}

// Low byte first: the bytes 0x2C 0x01 give 44 + 256 = 300.
unsigned WordAt(const UserRecord& record, int position) {
    const auto offset = static_cast<std::size_t>(position - 1);
    return record.bytes[offset] | static_cast<unsigned>(record.bytes[offset + 1]) << 8;
}

bool AllFieldsDelimited(const UserRecord& record) {
    return std::all_of(std::begin(kTextFields), std::end(kTextFields),
                       [&record](int position) { return ExpectedField(record, position); });
}

void CheckFields(const UserRecord& record) {
    for (const int position : kTextFields) {
        const std::optional<std::string> expected = ExpectedField(record, position);
        try {
            const std::string_view field = quivex::FieldText(record, position);
            // The check works both ways: a field that is returned must have a NUL and match up to
            // it, and the catch below accepts an error only when there is none.
            Require(expected && field == *expected);
        } catch (const quivex::RunTimeError&) {
            Require(!expected);
        }
    }
}

void CheckLevelAndFlags(const UserRecord& record) {
    // The word is read as signed, so the bytes FF FF are level -1 and not 65535.
    const auto level = static_cast<std::int16_t>(WordAt(record, 134));
    Require(quivex::SecLevel(record) == level);
    // Room for the longest level, "-32768", and its NUL: seven of the eight bytes.
    char text[8];
    std::snprintf(text, sizeof text, "%d", level);
    Require(quivex::SecText(level) == text);
    // Any nonzero word sets the flag, so a bit in either byte is enough.
    Require(quivex::IsOut(record) == (WordAt(record, 148) != 0));
    Require(quivex::IsDel(record) == (WordAt(record, 150) != 0));
}

std::string Column(const std::string& text, std::size_t width) {
    // Longer text is cut and shorter text padded with blanks, so the column is exactly the width
    // either way.
    std::string column = text.substr(0, width);
    column.resize(width, ' ');
    return column;
}

std::string ExpectedResultLine(const UserRecord& record) {
    // The level shows only when neither flag is set; with both set, Out wins over Del.
    std::string status = quivex::SecText(quivex::SecLevel(record));
    if (quivex::IsOut(record)) {
        status = "Out";
    } else if (quivex::IsDel(record)) {
        status = "Del";
    }
    // Each field is dereferenced unchecked, so the caller must first know that all four are
    // delimited.
    return Column(*ExpectedField(record, quivex::kNamePos), 21) +
           Column(*ExpectedField(record, quivex::kAliasPos), 21) +
           Column(*ExpectedField(record, quivex::kCityPos), 21) +
           Column(*ExpectedField(record, quivex::kLastCallPos), 8) + ' ' + status;
}

void CheckResultLine(const UserRecord& record) {
    const bool delimited = AllFieldsDelimited(record);
    try {
        const std::string line = quivex::ResultLine(record);
        // The order matters: the expected line is built only once the fields are known to be
        // delimited.
        Require(delimited && line == ExpectedResultLine(record));
        // The columns take 21 + 21 + 21 + 8 and one blank, 72 in all; the status adds from one
        // character ("5") to six ("-32768").
        Require(line.size() >= 73 && line.size() <= 78);
    } catch (const quivex::RunTimeError&) {
        Require(!delimited);
    }
}

// The decision against its plain transcription: whether the record is listed and, in a text
// search, its score.
void CheckDecision(std::string_view input, const UserRecord& record) {
    const quivex::ParsedInput parsed = quivex::ParseQuery(input, true);
    if (parsed.action != quivex::QueryAction::kSearch) {
        return;
    }
    const quivex::SearchQuery& query = parsed.query;
    const std::optional<std::string> field = ExpectedField(record, query.fieldPos);
    try {
        const quivex::Verdict verdict = quivex::RecordFilter(query).Test(record);
        // A level search needs no text field, so only a text search may fail for want of a NUL.
        Require(query.secSearch || field);
        if (query.secSearch) {
            Require(verdict.passes ==
                    quivex::reference::ReferenceLevelMatches(
                        query.text, query.orGreater, query.lessThan, quivex::SecLevel(record)));
            return;
        }
        const quivex::reference::ReferenceTests expected =
            quivex::reference::ReferenceTextTests(query.text, *field);
        Require(verdict.passes == expected.Any());
        // The score is compared only for a record that passes; for one that is turned down it may
        // be anything.
        Require(!verdict.passes || verdict.score == expected.scoreValue);
    } catch (const quivex::RunTimeError&) {
        Require(!query.secSearch && !field);
    }
}

std::string LocalSearchShows(std::string usersFile) {
    quivex::platform::fake::FakePlatform fake;
    fake.files.AddFolder("C:\\BBS\\DROP");
    fake.files.AddFile(kUsersFile, std::move(usersFile));
    fake.files.AddFile("QUIVEX.CFG", kConfig);
    fake.console.Type(kKeys);
    return LocalSessionShows(fake);
}

// A trailing part of a record is not a record: the search never sees it.
void CheckLocalSearch(const std::string& usersFile) {
    // Rounds the size down to whole records: with 256-byte records, 600 bytes lose the last 88 and
    // 512 stay. Input shorter than one record leaves an empty file.
    const std::string wholeRecords =
        usersFile.substr(0, usersFile.size() - usersFile.size() % quivex::kRecordSize);
    Require(LocalSearchShows(usersFile) == LocalSearchShows(wholeRecords));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string input(reinterpret_cast<const char*>(data), size);
    UserRecord record;
    // The minimum keeps a long input from running past the record and a short one from being read
    // past its end.
    std::copy_n(input.begin(), std::min(size, quivex::kRecordSize), record.bytes.begin());
    CheckFields(record);
    CheckLevelAndFlags(record);
    CheckResultLine(record);
    // The query is whatever follows the first record. The same minimum keeps the start within the
    // input, so an input of one record or less gives an empty query instead of an out-of-range
    // error.
    CheckDecision(std::string_view(input).substr(std::min(size, quivex::kRecordSize)), record);
    // The session gets the whole input as its users file, the bytes just used as a query included.
    CheckLocalSearch(input);
    return 0;
}
