#include "search/scan_and_list.h"

#include <array>
#include <optional>
#include <span>
#include <string>

#include "matching/match_score.h"
#include "matching/score_ceiling.h"
#include "matching/sound_key.h"
#include "search/field_sieve.h"
#include "text/number_rules.h"
#include "text/run_time_error.h"
#include "text/upper_case.h"

namespace quivex {
namespace {

constexpr std::int16_t kLinesPerPage = 21;
constexpr std::size_t kNameWidth = 21;
constexpr std::size_t kAliasWidth = 21;
constexpr std::size_t kCityWidth = 21;
constexpr std::size_t kLastCallWidth = 8;
constexpr char kMorePrompt[] = "More[Y/n]?";
constexpr char kMoreKeyboardPrompt[] = "More[Y/n]";

// The query's upper-cased text and its sieve, prepared once per scan rather than once per record.
struct PreparedQuery {
    const SearchQuery& query;
    std::string upperText;
    ScoreCeiling ceiling{upperText};
    FieldSieve sieve{query.key, upperText};
    double number = 0;
};

bool SecurityMatches(const PreparedQuery& prepared, const UserRecord& record) {
    const SearchQuery& query = prepared.query;
    const std::int16_t level = SecLevel(record);
    const bool same = SecText(level) == query.text;
    const bool greater = level > prepared.number;
    const bool less = level < prepared.number;
    return (same && !query.lessThan) || (query.orGreater && (greater || same)) ||
           (query.lessThan && less);
}

// The three tests in turn, each only when the sieve found that the field could pass it.
bool PassesATest(PreparedQuery& prepared, const UserRecord& record, const FieldChances& chances,
                 bool& stop) {
    const std::string_view field = FieldText(record, prepared.query.fieldPos);
    std::array<char, kRecordSize> upper;
    for (std::size_t i = 0; i < field.size(); ++i) {
        upper[i] = UpperCaseByte(field[i]);
    }
    const std::string_view upperField(upper.data(), field.size());

    if (chances.key && SoundKeyEquals(upperField, prepared.query.key)) {
        stop = true;
        return true;
    }
    if (chances.containment && prepared.upperText.size() >= kShortestContainedText &&
        upperField.find(prepared.upperText) != std::string_view::npos) {
        return true;
    }
    if (!chances.score || !prepared.ceiling.CanReach(upperField, kMatchingScore)) {
        return false;  // no arrangement of the shared letters could score enough
    }
    std::int16_t score = 0;
    MatchScore(prepared.upperText, upperField, score);
    return score >= kMatchingScore;
}

// The scan's walk has passed over most records the sieve rules out; for the others the sieve
// tells which tests are worth their cost.
bool TextMatches(PreparedQuery& prepared, const UserRecord& record, bool& stop) {
    const FieldChances chances = prepared.sieve.Chances(record, prepared.query.fieldPos);
    return chances.Any() && PassesATest(prepared, record, chances, stop);
}

bool Matches(PreparedQuery& prepared, const UserRecord& record, bool& stop) {
    return prepared.query.secSearch ? SecurityMatches(prepared, record)
                                    : TextMatches(prepared, record, stop);
}

PreparedQuery Prepare(const SearchQuery& query) {
    PreparedQuery prepared{query, UpperCased(query.text)};
    if (query.secSearch) {
        prepared.number = UnroundedValue(query.text);
    }
    return prepared;
}

void AppendColumn(std::string& line, std::string_view text, std::size_t width) {
    const std::size_t shown = std::min(text.size(), width);
    line.append(text.substr(0, shown));
    line.append(width - shown, ' ');
}

// The record's listing line when it matches; a record the file no longer holds does not.
std::optional<std::string> MatchingLine(PreparedQuery& prepared, const UserRecord* record,
                                        bool& stop) {
    if (record == nullptr || !Matches(prepared, *record, stop)) {
        return std::nullopt;
    }
    return ResultLine(*record);
}

void ShowHeader(Screens& screens) {
    screens.ShowLine(Style::kPrompt, kColumnHeader);
}

// The scan's way through the file, from the last record to the first, a block at a time. In a
// text search the records the sieve rules out are passed over in runs, as most of them are.
// Before each block the call's end is looked for (a signal, a hang-up), so that no users file
// is so large that it holds the door.
class RecordWalk {
public:
    RecordWalk(UsersFile& users, const PreparedQuery& prepared, CallerTerminal& terminal)
        : users_(users), prepared_(prepared), terminal_(terminal), next_(users.RecordCount()) {}

    // The next record that may match, nullptr for one the file no longer holds, and its number;
    // false when the walk has passed the first record or the call has ended (end is then set).
    bool Next(std::int32_t& number, const UserRecord*& record, std::optional<CallEnd>& end) {
        while (next_ >= 1) {
            if (held_.empty()) {
                end = terminal_.LookAtLine();
                if (end) {
                    return false;
                }
                held_ = users_.RecordsUpTo(next_);
                if (held_.empty()) {
                    return Take(number, record, nullptr);
                }
            }
            PassOverRuledOut();
            if (!held_.empty()) {
                const UserRecord* last = &held_.back();
                held_ = held_.first(held_.size() - 1);
                return Take(number, record, last);
            }
        }
        return false;
    }

    std::int32_t RecordsRead() const { return read_; }

private:
    void PassOverRuledOut() {
        if (prepared_.query.secSearch) {
            return;
        }
        const std::size_t passed = prepared_.sieve.RuledOutAtEnd(held_, prepared_.query.fieldPos);
        held_ = held_.first(held_.size() - passed);
        next_ -= static_cast<std::int32_t>(passed);
        read_ += static_cast<std::int32_t>(passed);
    }

    bool Take(std::int32_t& number, const UserRecord*& record, const UserRecord* taken) {
        number = next_--;
        record = taken;
        ++read_;
        return true;
    }

    UsersFile& users_;
    const PreparedQuery& prepared_;
    CallerTerminal& terminal_;
    std::int32_t next_;                 // the number of the next record to look at
    std::int32_t read_ = 0;             // records looked at so far, passed over or not
    std::span<const UserRecord> held_;  // the block's records still to look at, ending with next_
};

enum class AfterPause { kGoOn, kStop };

// Whether the caller wants more; the end of the call when it came instead of an answer.
AfterPause PagePause(CallerTerminal& terminal, SessionLog& log, std::optional<CallEnd>& end) {
    Answer answer = terminal.AskLine({kMorePrompt, kMoreKeyboardPrompt});
    if (answer.end) {
        end = std::move(answer.end);
        return AfterPause::kStop;
    }
    log.PauseAnswer(answer.text);
    Screens& screens = terminal.screens;
    if (!answer.text.empty() && UpperCaseByte(answer.text.front()) == 'N') {
        screens.EraseTypedLine();
        return AfterPause::kStop;
    }
    screens.ClearScreens();
    ShowHeader(screens);
    return AfterPause::kGoOn;
}

}  // namespace

bool RecordMatches(const SearchQuery& query, const UserRecord& record, bool& stop) {
    PreparedQuery prepared = Prepare(query);
    return Matches(prepared, record, stop);
}

std::string ResultLine(const UserRecord& record) {
    std::string line;
    line.reserve(80);
    AppendColumn(line, FieldText(record, kNamePos), kNameWidth);
    AppendColumn(line, FieldText(record, kAliasPos), kAliasWidth);
    AppendColumn(line, FieldText(record, kCityPos), kCityWidth);
    AppendColumn(line, FieldText(record, kLastCallPos), kLastCallWidth);
    line += ' ';
    if (IsOut(record)) {
        line += "Out";
    } else if (IsDel(record)) {
        line += "Del";
    } else {
        line += SecText(SecLevel(record));
    }
    return line;
}

ScanCounts ScanAndList(CallerTerminal& terminal, UsersFile& users, SessionLog& log,
                       const SearchQuery& query) {
    PreparedQuery prepared = Prepare(query);
    ScanCounts counts;
    bool stop = false;
    std::int16_t pageLineCounter = 0;  // result lines shown since the last page pause
    ShowHeader(terminal.screens);
    RecordWalk walk(users, prepared, terminal);
    std::int32_t number = 0;
    const UserRecord* record = nullptr;
    while (!stop && walk.Next(number, record, counts.end)) {
        const std::optional<std::string> line =
            Naming([&] { return users.Where(number); },
                   [&] { return MatchingLine(prepared, record, stop); });
        if (!line) {
            continue;
        }
        terminal.screens.ShowUsersLine(Style::kListing, *line);
        ++counts.usersListed;
        if (++pageLineCounter >= kLinesPerPage) {
            pageLineCounter = 0;
            if (PagePause(terminal, log, counts.end) == AfterPause::kStop) {
                break;
            }
        }
    }
    counts.recordsRead = walk.RecordsRead();
    return counts;
}

}  // namespace quivex
