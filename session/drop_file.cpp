/*
 * Settles which drop file describes the caller and moves its values into the session. FindDropFile
 * yields a path and a kind; ReadDropFile opens that path, has it parsed by kind and fills the
 * SessionInfo. If nothing is found, MissingDropFileText and SearchedFolderNote word the stop,
 * consulting the same variable as the search so that the text matches what was tried.
 */
#include "session/drop_file.h"

#include <algorithm>
#include <cstdint>

#include "session/drop_file_readers.h"
#include "text/run_time_error.h"
#include "text/text_reads.h"

namespace quivex {
namespace {

constexpr char kDropFileVariable[] = "QUIVEX_DROPFILE";
constexpr char kBoardVariable[] = "QUIVEX_BOARD";

// The drop file's values kept whole, and what the session takes from them.
void TakeCallerValues(SessionValues values, std::int16_t secSearchLevel, SessionInfo& session) {
    session.style = {.remote = values.remote, .ansi = values.ansi};
    session.clock.minutesLeft = values.minutesLeft;
    session.clock.secondsLeft = values.secondsLeft;
    // The file decides here, replacing what the command tail set: a local caller's drop file makes
    // the session local without /L.
    session.localMode = !values.remote;
    // The level itself is enough: with a limit of 50, a caller at 50 may search and one at 49 may
    // not.
    session.secSearchAllowed = values.securityLevel >= secSearchLevel;
    session.boardName = values.boardName.value_or("");
    // The move stays last because the lines above still read from values.
    session.caller = std::move(values);
}

// Gives "TRIBBS.SYS, DOOR32.SYS, DOOR.SYS, DORINFO1.DEF or CHAIN.TXT", following the search order
// so that the message cannot drift from the search.
std::string NamesOfTheSearch() {
    std::string names;
    for (std::size_t i = 0; i < kDropFileSearchOrder.size(); ++i) {
        const bool last = i + 1 == kDropFileSearchOrder.size();
        names += std::string(i == 0 ? ""
                             : last ? " or "
                                    : ", ") +
                 std::string(kDropFileSearchOrder[i]);
    }
    return names;
}

}  // namespace

std::optional<DropFile> FindDropFile(platform::FileServices& files,
                                     platform::Environment& environment,
                                     const std::string& dropDir) {
    if (const std::optional<std::string> named = environment.Variable(kDropFileVariable)) {
        const std::optional<DropFileKind> kind = DropFileKindOf(*named);
        // A named file that fails either test ends the search; the folder is not tried instead.
        if (!kind || !files.FindAnyFile(*named)) {
            return std::nullopt;
        }
        return DropFile{*named, *kind};
    }
    struct Found {
        DropFile file;
        std::int64_t written;
    };
    std::vector<Found> found;
    for (const std::string_view name : kDropFileSearchOrder) {
        const std::string path = dropDir + std::string(name);
        if (const std::optional<std::int64_t> written = files.LastWritten(path)) {
            // The dereference relies on DropFileKindOf knowing each name in the search order, so a
            // name added there needs a kind too.
            found.push_back({{path, *DropFileKindOf(name)}, *written});
        }
    }
    // The first of the newest.
    const auto newest =
        std::max_element(found.begin(), found.end(),
                         [](const Found& a, const Found& b) { return a.written < b.written; });
    // On equal times max_element returns the first, and found keeps the search order: times 100,
    // 300, 300 pick the second entry. An empty list returns end, which must be caught before
    // newest is dereferenced.
    if (newest == found.end()) {
        return std::nullopt;
    }
    DropFile taken = newest->file;
    for (auto other = found.begin(); other != found.end(); ++other) {
        if (other != newest) {
            taken.passedOver.push_back(other->file.path);
        }
    }
    return taken;
}

std::string MissingDropFileText(platform::Environment& environment) {
    const std::optional<std::string> named = environment.Variable(kDropFileVariable);
    return "I can't find " + (named ? *named : NamesOfTheSearch()) + "!";
}

std::string SearchedFolderNote(platform::FileServices& files, platform::Environment& environment,
                               const std::string& dropDir) {
    if (environment.Variable(kDropFileVariable)) {
        return {};
    }
    // An empty host path is shown as ".", so the note still names a folder.
    const std::string folder = files.HostPathOf(dropDir);
    return "(searched " + (folder.empty() ? std::string(".") : folder) + ")";
}

void TakeBoardVariable(platform::Environment& environment, SessionInfo& session) {
    if (const std::optional<std::string> board = environment.Variable(kBoardVariable)) {
        session.boardName = *board;
    }
}

void ReadDropFile(platform::FileServices& files, platform::Environment& environment,
                  const DropFile& dropFile, std::int16_t secSearchLevel, SessionInfo& session) {
    TextReader file(files.OpenForReading(dropFile.path));
    // The log names the file as it was opened, not as the board's DOS name.
    session.dropFilePath = files.HostPathOf(dropFile.path);
    TakeCallerValues(
        Naming(session.dropFilePath, [&] { return ReadDropFileValues(dropFile.kind, file); }),
        secSearchLevel, session);
    session.dropFileKind = DropFileKindName(dropFile.kind);
    // Emptied first, so that reading into the same session again does not add to an earlier list.
    session.dropFilesPassedOver.clear();
    for (const std::string& other : dropFile.passedOver) {
        session.dropFilesPassedOver.push_back(files.HostPathOf(other));
    }
    // Must follow TakeCallerValues, which sets boardName from the file and would overwrite the
    // variable's value.
    TakeBoardVariable(environment, session);
}

}  // namespace quivex
