#include "search/scan_and_list.h"

#include <optional>
#include <span>
#include <string>
#include <utility>

#include "search/listing_order.h"
#include "search/record_filter.h"
#include "text/run_time_error.h"

namespace quivex {
namespace {

constexpr std::size_t kNameWidth = 21;
constexpr std::size_t kAliasWidth = 21;
constexpr std::size_t kCityWidth = 21;
constexpr std::size_t kLastCallWidth = 8;

void AppendColumn(std::string& line, std::string_view text, std::size_t width) {
    const std::size_t shown = std::min(text.size(), width);
    line.append(text.substr(0, shown));
    line.append(width - shown, ' ');
}

// A record that passes, as the walk found it.
struct Found {
    std::int32_t number = 0;
    const UserRecord* record = nullptr;  // valid until the file is read again
    Verdict verdict;
};

// The scan's way through the file, from the last record to the first, a block at a time. In a
// text search the filter passes over the records it rules out at a glance in runs, as most of
// them are. Before each block the call's end is looked for (a signal, a hang-up), so that no
// users file is so large that it holds the door.
class RecordWalk {
public:
    RecordWalk(UsersFile& users, RecordFilter& filter, CallerTerminal& terminal)
        : users_(users), filter_(filter), terminal_(terminal), next_(users.RecordCount()) {}

    // The next record that passes; false when the walk has passed the first record or the call
    // has ended.
    bool Next(Found& found) {
        while (next_ >= 1) {
            if (held_.empty()) {
                end_ = terminal_.LookAtLine();
                if (end_) {
                    return false;
                }
                held_ = users_.RecordsUpTo(next_);
                if (held_.empty()) {
                    --next_;  // a record the file no longer holds matches nothing
                    ++read_;
                    continue;
                }
            }
            FieldChances chances;
            PassOver(filter_.FailingAtEnd(held_, chances));
            if (held_.empty()) {
                continue;
            }
            const std::int32_t number = next_;
            const UserRecord& record = held_.back();
            PassOver(1);
            const Verdict verdict = Naming([&] { return users_.Where(number); },
                                           [&] { return filter_.Decide(record, chances); });
            if (verdict.passes) {
                found = {number, &record, verdict};
                return true;
            }
        }
        return false;
    }

    std::int32_t RecordsRead() const { return read_; }
    // The end of the call, when it came during the walk.
    std::optional<CallEnd>& CallEnded() { return end_; }

private:
    // Passes over the last `count` records the block holds.
    void PassOver(std::size_t count) {
        held_ = held_.first(held_.size() - count);
        next_ -= static_cast<std::int32_t>(count);
        read_ += static_cast<std::int32_t>(count);
    }

    UsersFile& users_;
    RecordFilter& filter_;
    CallerTerminal& terminal_;
    std::int32_t next_;                 // the number of the next record to look at
    std::int32_t read_ = 0;             // records looked at so far, passed over or not
    std::span<const UserRecord> held_;  // the block's records still to look at, ending with next_
    std::optional<CallEnd> end_;
};

bool ShowRecord(Pager& pager, UsersFile& users, std::int32_t number, const UserRecord& record) {
    return pager.Show(
        Naming([&] { return users.Where(number); }, [&] { return ResultLine(record); }));
}

// A level search lists each match as the walk finds it.
void ListAsFound(RecordWalk& walk, UsersFile& users, Pager& pager) {
    for (Found found; walk.Next(found);) {
        if (!ShowRecord(pager, users, found.number, *found.record)) {
            return;
        }
    }
}

// A text search knows its order only when the walk is over: it keeps each match's score and
// reads the records again to list them, one a line as they are stored then.
void ListByScore(RecordWalk& walk, UsersFile& users, Pager& pager) {
    ListingOrder order(users.RecordCount());
    for (Found found; walk.Next(found);) {
        order.Add(found.number, found.verdict.score);
    }
    if (walk.CallEnded()) {
        return;
    }
    order.ForEach([&](std::int32_t number) {
        const UserRecord* record = users.ReadRecord(number);
        return record == nullptr || ShowRecord(pager, users, number, *record);
    });
}

}  // namespace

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

ScanCounts ScanAndList(CallerTerminal& terminal, UsersFile& users, platform::Clock& clock,
                       const SearchQuery& query) {
    RecordFilter filter(query);
    Pager pager(terminal, clock);
    RecordWalk walk(users, filter, terminal);
    if (filter.OrdersByScore()) {
        ListByScore(walk, users, pager);
    } else {
        ListAsFound(walk, users, pager);
    }
    std::optional<CallEnd>& end = walk.CallEnded() ? walk.CallEnded() : pager.CallEnded();
    if (!end) {
        pager.End();
    }
    return {walk.RecordsRead(),      pager.Listed(),  pager.Answers(),
            pager.SecondsAtPauses(), pager.Stopped(), std::move(end)};
}

}  // namespace quivex
