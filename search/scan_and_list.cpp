#include "search/scan_and_list.h"

#include <algorithm>
#include <atomic>
#include <exception>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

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

// Records first to last of the file.
struct RecordSpan {
    std::int32_t first;
    std::int32_t last;
};

// The file's blocks from the last to the first, handed out one at a time to the walks that share
// them, so that every walk has its next block while any is left.
class BlockQueue {
public:
    explicit BlockQueue(std::int32_t records) : records_(records) {}

    // The next block; nothing when none is left.
    std::optional<RecordSpan> Take() {
        const std::int64_t taken = next_.fetch_add(1, std::memory_order_relaxed);
        const std::int64_t end = records_ - taken * UsersFile::kRecordsPerBlock;
        if (end < 1) {
            return std::nullopt;
        }
        const auto last = static_cast<std::int32_t>(end);
        return RecordSpan{std::max(1, last - UsersFile::kRecordsPerBlock + 1), last};
    }

private:
    std::int64_t records_;
    std::atomic<std::int64_t> next_{0};
};

// Reads a block and tests its records from the last, calling passed(number, record, verdict)
// for each that passes until it returns false. How many of the block's records it looked at,
// counting those the file no longer holds (they match nothing).
template <typename Passed>
std::int32_t WalkBlock(RecordSpan block, UsersFile& users, RecordBlock& room, RecordFilter& filter,
                       Passed passed) {
    const auto [first, last] = block;
    const std::span<const UserRecord> held = users.ReadRecords(room, first, last);
    const auto missing = static_cast<std::int32_t>(last - first + 1 - std::ssize(held));
    // Most records are passed over in runs, ruled out at a glance.
    for (std::size_t left = held.size(); left > 0;) {
        FieldChances chances;
        left -= filter.FailingAtEnd(held.first(left), chances);
        if (left == 0) {
            break;
        }
        const auto number = static_cast<std::int32_t>(first + static_cast<std::int32_t>(--left));
        const UserRecord& record = held[left];
        const Verdict verdict = Naming([&] { return users.Where(number); },
                                       [&] { return filter.Decide(record, chances); });
        if (verdict.passes && !passed(number, record, verdict)) {
            return missing + static_cast<std::int32_t>(held.size() - left);
        }
    }
    return missing + static_cast<std::int32_t>(held.size());
}

// What a walk of the whole file saw.
struct WalkCounts {
    std::int32_t read = 0;  // records looked at, passed over or not
    std::optional<CallEnd> end{};
};

bool ShowRecord(Pager& pager, const UsersFile& users, std::int32_t number,
                const UserRecord& record) {
    return pager.Show(
        Naming([&] { return users.Where(number); }, [&] { return ResultLine(record); }));
}

// A level search lists each match as the walk finds it. Before each block the call's end is
// looked for (a signal, a hang-up), so that no users file is so large that it holds the door.
WalkCounts ListAsFound(CallerTerminal& terminal, UsersFile& users, const SearchQuery& query,
                       Pager& pager) {
    RecordFilter filter(query);
    BlockQueue queue(users.RecordCount());
    RecordBlock& room = users.WalkRoom();
    WalkCounts counts;
    for (bool listing = true; listing;) {
        if ((counts.end = terminal.LookAtLine())) {
            break;
        }
        const std::optional<RecordSpan> block = queue.Take();
        if (!block) {
            break;
        }
        counts.read +=
            WalkBlock(*block, users, room, filter,
                      [&](std::int32_t number, const UserRecord& record, const Verdict&) {
                          return listing = ShowRecord(pager, users, number, record);
                      });
    }
    return counts;
}

// The room for the blocks of the pieces that run on a worker's thread: made at the thread's
// start or its first piece, and kept while the thread lives.
RecordBlock& WorkersRoom() {
    thread_local RecordBlock room(static_cast<std::size_t>(UsersFile::kRecordsPerBlock));
    return room;
}

// A text search knows its order only when the whole file has been walked, so it walks it in
// pieces side by side, each piece taking the next block the others have not. Only the first
// piece, on the session's own thread, looks at the line; the others end when it or a failure
// says so, each within a block.
class TextWalk {
public:
    TextWalk(CallerTerminal& terminal, UsersFile& users, const SearchQuery& query,
             std::size_t pieces)
        : terminal_(terminal),
          users_(users),
          query_(query),
          queue_(users.RecordCount()),
          order_(users.RecordCount()),
          pieces_(pieces) {}

    // Walks the file with the workers; throws what failed, as a walk from the end would.
    void Walk(platform::Workers& workers) {
        workers.Run(pieces_.size(), [this](std::size_t index) { WalkPiece(index); });
        // Of the failures, the one of the last record is the one a walk from the end meets first.
        const auto failed =
            std::max_element(pieces_.begin(), pieces_.end(), [](const Piece& a, const Piece& b) {
                return std::pair(a.failure != nullptr, a.failedIn) <
                       std::pair(b.failure != nullptr, b.failedIn);
            });
        if (failed->failure) {
            std::rethrow_exception(failed->failure);
        }
    }

    WalkCounts Counts() {
        WalkCounts counts;
        for (const Piece& piece : pieces_) {
            counts.read += piece.read;
        }
        counts.end = std::move(end_);
        return counts;
    }
    const ListingOrder& Order() const { return order_; }

private:
    struct Match {
        std::int32_t number;
        std::int16_t score;
    };
    struct Piece {
        std::int32_t read = 0;
        std::exception_ptr failure;
        std::int32_t failedIn = 0;  // the last record of the block it failed in
    };

    void WalkPiece(std::size_t index) {
        Piece& piece = pieces_[index];
        std::vector<Match> found;
        std::optional<RecordSpan> block;
        try {
            RecordFilter filter(query_);
            RecordBlock* room = nullptr;  // taken with the first block: a late piece takes none
            while (!stopped_.load(std::memory_order_relaxed)) {
                if (index == 0 && (end_ = terminal_.LookAtLine())) {
                    stopped_ = true;
                    break;
                }
                if (!(block = queue_.Take())) {
                    break;
                }
                room = room ? room : index == 0 ? &users_.WalkRoom() : &WorkersRoom();
                piece.read +=
                    WalkBlock(*block, users_, *room, filter,
                              [&](std::int32_t number, const UserRecord&, const Verdict& verdict) {
                                  found.push_back({number, verdict.score});
                                  return true;
                              });
                Keep(found);
            }
        } catch (...) {
            piece.failure = std::current_exception();
            piece.failedIn = block ? block->last : users_.RecordCount();
            stopped_ = true;
        }
    }

    // The matches of a block go into the one order together.
    void Keep(std::vector<Match>& found) {
        if (found.empty()) {
            return;
        }
        const std::lock_guard<std::mutex> lock(orderMutex_);
        for (const Match& match : found) {
            order_.Add(match.number, match.score);
        }
        found.clear();
    }

    CallerTerminal& terminal_;
    UsersFile& users_;
    const SearchQuery& query_;
    BlockQueue queue_;
    std::mutex orderMutex_;
    ListingOrder order_;
    std::vector<Piece> pieces_;
    std::atomic<bool> stopped_{false};
    std::optional<CallEnd> end_;
};

// So many blocks a piece at least that the threads' waking is worth it.
constexpr std::int32_t kBlocksPerPiece = 2;

std::size_t PiecesFor(const UsersFile& users, const platform::Workers& workers) {
    const std::int64_t blocks =
        (std::int64_t{users.RecordCount()} + UsersFile::kRecordsPerBlock - 1) /
        UsersFile::kRecordsPerBlock;
    return std::clamp<std::size_t>(static_cast<std::size_t>(blocks / kBlocksPerPiece), 1,
                                   workers.Width());
}

}  // namespace

void PrepareSearches(const UsersFile& users, platform::Workers& workers) {
    const std::size_t pieces = PiecesFor(users, workers);
    if (pieces > 1) {
        workers.Start([] { WorkersRoom(); });
    }
}

namespace {

// The matches, best first, read again to be listed one a line as they are stored then.
WalkCounts ListByScore(CallerTerminal& terminal, UsersFile& users, const SearchQuery& query,
                       platform::Workers& workers, Pager& pager) {
    TextWalk walk(terminal, users, query, PiecesFor(users, workers));
    walk.Walk(workers);
    WalkCounts counts = walk.Counts();
    if (counts.end) {
        return counts;
    }
    walk.Order().ForEach([&](std::int32_t number) {
        const UserRecord* record = users.ReadRecord(number);
        return record == nullptr || ShowRecord(pager, users, number, *record);
    });
    return counts;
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
                       platform::Workers& workers, const SearchQuery& query) {
    Pager pager(terminal, clock);
    WalkCounts walk = query.secSearch ? ListAsFound(terminal, users, query, pager)
                                      : ListByScore(terminal, users, query, workers, pager);
    std::optional<CallEnd>& end = walk.end ? walk.end : pager.CallEnded();
    if (!end) {
        pager.End();
    }
    return {walk.read,       pager.Listed(), pager.Answers(), pager.SecondsAtPauses(),
            pager.Stopped(), std::move(end)};
}

}  // namespace quivex
