/*
 * Checks a door's folder with the same configuration and drop file readers the door's session code
 * offers, and reports each result as a "right" or "wrong" line. CheckDoorFolder passes one
 * Findings object through the checks, which writes the lines and remembers whether any was wrong.
 * The configuration comes first, since the drop file and users file are looked for in the folders
 * it names; without it those two checks are skipped. Errors thrown while reading these files
 * become findings, so the later checks still run.
 */
#include "tools/setup_check.h"

#include <algorithm>
#include <cstdint>
#include <exception>
#include <optional>
#include <string>
#include <vector>

#include "platform/linux_event_log.h"
#include "records/user_record.h"
#include "search/users_file.h"
#include "session/config.h"
#include "session/drop_file.h"
#include "text/cp437.h"
#include "text/run_time_error.h"

namespace quivex::tools {
namespace {

// The findings, each on a line of its own.
class Findings {
public:
    // Keeps a reference, so the stream has to outlive the object.
    explicit Findings(std::ostream& out) : out_(out) {}
    void Right(const std::string& what) { out_ << "right: " << what << '\n'; }
    void Wrong(const std::string& what) {
        out_ << "wrong: " << what << '\n';
        // Nothing sets this back to true, so a later right finding cannot hide an earlier wrong
        // one.
        allRight_ = false;
    }
    bool AllRight() const { return allRight_; }

private:
    std::ostream& out_;
    bool allRight_ = true;
};

// A text of the board's files, code page 437, as this terminal shows it.
std::string Shown(std::string_view text) {
    return "\"" + Utf8OfCp437(text) + "\"";
}

// An empty result means the finding has already been written, so the caller has nothing to add.
std::optional<Config> CheckConfig(platform::FileServices& files, Findings& findings) {
    // A missing file is told apart from an unreadable one because the door ends with a different
    // message in each case.
    if (!files.FindAnyFile(kConfigFileName)) {
        findings.Wrong(std::string(kConfigFileName) +
                       " is not in this folder; the door stops with \"I can not find the "
                       "QUIVEX.CFG, Configuration file!\"");
        return std::nullopt;
    }
    try {
        Config config = ReadConfig(files);
        findings.Right(std::string(kConfigFileName) + ": the board's folder " +
                       Shown(files.HostPathOf(config.mainDir)) + ", the drop files' folder " +
                       Shown(files.HostPathOf(config.dropDir)) + ", level searches from level " +
                       std::to_string(config.secSearchLevel));
        return config;
    } catch (const std::exception& error) {
        findings.Wrong(std::string(kConfigFileName) + ": " + error.what() +
                       "; the door ends with \"Error! Exiting program!\"");
        return std::nullopt;
    }
}

std::string LineOf(const SessionValues& caller) {
    // Decided first, because the handle, port and baud rate are reported only for a remote caller.
    if (!caller.remote) {
        return "a local session (no caller's line)";
    }
    // A handle of 0 counts as none: 7 is reported as descriptor 7, while 0 or no handle falls
    // through to the COM port and baud rate.
    if (caller.door32Handle && *caller.door32Handle > 0) {
        return "remote, the socket or line handed over as descriptor " +
               std::to_string(*caller.door32Handle) + " (or the terminal on standard input)";
    }
    return "remote, COM" + std::to_string(caller.commPort) + " at " +
           std::to_string(caller.baudRate) + " baud (or the terminal on standard input)";
}

std::string ValuesOf(const SessionInfo& session) {
    const SessionValues& caller = session.caller;
    std::string values =
        "caller " + Shown(caller.callerName) + ", alias " + Shown(caller.callerAlias) + ", level " +
        std::to_string(caller.securityLevel) + ", " + std::to_string(caller.minutesLeft) +
        " minutes left, " + (caller.ansi ? "ANSI" : "no ANSI");
    values += caller.node ? ", node " + std::to_string(*caller.node) : ", no node";
    values += ", board " +
              (session.boardName.empty() ? std::string("(none named)") : Shown(session.boardName));
    return values + "; " + LineOf(caller);
}

void CheckDropFile(platform::FileServices& files, platform::Environment& environment,
                   const Config& config, Findings& findings) {
    const std::optional<DropFile> found = FindDropFile(files, environment, config.dropDir);
    if (!found) {
        findings.Wrong("no drop file: the door stops with \"" + MissingDropFileText(environment) +
                       "\"");
        return;
    }
    SessionInfo session;
    try {
        // Fills session in place. Its values are used only once this returns, since a throw may
        // leave them half set.
        ReadDropFile(files, environment, *found, config.secSearchLevel, session);
    } catch (const std::exception& error) {
        findings.Wrong("the drop file " + files.HostPathOf(found->path) + ": " + error.what() +
                       "; the door ends with \"Error! Exiting program!\"");
        return;
    }
    std::string passedOver;
    for (const std::string& other : session.dropFilesPassedOver) {
        // The first name brings the introduction and the others a comma: A and B give "; newer
        // than A, B". With none passed over, the text stays empty and the line reads on without a
        // gap.
        passedOver += (passedOver.empty() ? "; newer than " : ", ") + other;
    }
    findings.Right("the drop file " + session.dropFilePath + " (" + session.dropFileKind + ")" +
                   passedOver + ": " + ValuesOf(session));
}

// With 256-byte records a full read is 1 MiB, so memory use stays the same however large the users
// file is.
constexpr std::uint64_t kRecordsPerRead = 4096;

// The first record whose texts cannot be delimited, as a search that reaches it finds it.
std::optional<std::string> UndelimitedRecord(platform::InputFile& file, std::uint64_t records) {
    std::vector<UserRecord> block(kRecordsPerRead);
    for (std::uint64_t first = 0; first < records; first += kRecordsPerRead) {
        // The last block may be short: 5000 records are read as 4096 and then 904. Only count
        // entries are examined, as the rest of the block still holds the previous read. With no
        // records the loop does not run at all.
        const std::uint64_t count = std::min(kRecordsPerRead, records - first);
        // One read fills many records through the first one's bytes. This holds only while
        // UserRecord is exactly kRecordSize bytes, with no other member or padding.
        file.ReadAt(first * kRecordSize, block.front().bytes.data(), count * kRecordSize);
        for (std::uint64_t i = 0; i < count; ++i) {
            try {
                for (const int position : {kNamePos, kCityPos, kLastCallPos, kAliasPos}) {
                    // Called only for its exception; the text itself is dropped. A failed ReadAt
                    // is outside this try and goes up to CheckUsersFile, which reports it without
                    // a record number.
                    FieldText(block[i], position);
                }
            } catch (const RunTimeError& error) {
                // Records are numbered from 1, as in the list command: index 3 of the second block
                // is record 4096 + 3 + 1 = 4100.
                return "record " + std::to_string(first + i + 1) + ": " + error.what();
            }
        }
    }
    return std::nullopt;
}

void CheckUsersFile(platform::FileServices& files, const Config& config, Findings& findings) {
    // Joined without a separator, so a mainDir that names a folder has to end in its own.
    const std::string path = config.mainDir + kUsersFileName;
    const std::string shown = files.HostPathOf(path);
    if (!files.FindAnyFile(path)) {
        // A missing file counts as right, because a new board has none until the first import; the
        // exit code stays 0.
        findings.Right("no users file " + shown +
                       " yet: the door makes an empty one where it can, and lists nobody until "
                       "an import writes it");
        return;
    }
    try {
        const std::unique_ptr<platform::InputFile> file = files.OpenForReading(path);
        const std::uint64_t size = file->Size();
        // The division leaves a partial tail out: 1000 bytes make 3 records, and the remaining 232
        // are mentioned below without making the finding wrong.
        const std::uint64_t records = size / kRecordSize;
        if (const std::optional<std::string> broken = UndelimitedRecord(*file, records)) {
            findings.Wrong("the users file " + shown + ", " + *broken +
                           "; a search that reaches it ends with \"Error! Exiting program!\"");
            return;
        }
        findings.Right(
            "the users file " + shown + " holds " + std::to_string(records) + " records" +
            (size % kRecordSize == 0 ? std::string()
                                     : " and " + std::to_string(size % kRecordSize) +
                                           " bytes of a partial record, which the door ignores"));
    } catch (const std::exception& error) {
        findings.Wrong("the users file " + shown + ": " + error.what());
    }
}

void CheckLog(platform::Environment& environment, Findings& findings) {
    const std::optional<std::string> path = environment.Variable("QUIVEX_LOG");
    if (!path) {
        findings.Right("no log: QUIVEX_LOG is not set");
        return;
    }
    // A result here is the problem's text and an empty one means the log is usable. A log that was
    // asked for and cannot be kept is wrong even though the door would run.
    if (const std::optional<std::string> problem = platform::host::LogProblem(*path)) {
        findings.Wrong("the log " + *path + " " + *problem + "; the door keeps none and goes on");
        return;
    }
    findings.Right("the log " + *path + " can be written");
}

}  // namespace

bool CheckDoorFolder(platform::FileServices& files, platform::Environment& environment,
                     std::ostream& out) {
    Findings findings(out);
    if (const std::optional<Config> config = CheckConfig(files, findings)) {
        CheckDropFile(files, environment, *config, findings);
        CheckUsersFile(files, *config, findings);
    }
    // Runs even when the configuration failed, as the log's path comes from the environment alone.
    CheckLog(environment, findings);
    return findings.AllRight();
}

}  // namespace quivex::tools
