#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/event_log.h"

namespace quivex {

// The log is UTF-8 that is safe to show on a terminal: nothing a caller typed or a record holds
// can reach the sysop's terminal as a control through it.

// The text between double quotes: each byte a terminal would act on (0-31, 127) and every
// backslash and double quote as an escape, each byte over 127 as its code page 437 glyph.
std::string Quoted(std::string_view text);

// The texts of one log line from outside the door (typed, or read from the board's files), 512
// bytes of them at most together; what is cut off is counted, as in "... 7340032 more bytes".
class CallerTexts {
public:
    static constexpr std::size_t kRoom = 512;
    // Quoted, as above.
    std::string Quote(std::string_view text);
    // As it stands, but with the bytes escaped and shown as Quoted shows them.
    std::string Show(std::string_view text);

private:
    // As much of the text as the line still has room for.
    std::string_view Take(std::string_view text);

    std::size_t room_ = kRoom;
};

// What started the session, for its first line.
struct SessionStart {
    std::string dropFile;  // the drop file's path as opened, or empty for a local session
    std::string kind;      // its kind
    std::string node;      // empty where the drop file names none
    std::string name;
    std::string alias;
    std::int32_t level = 0;
    std::int32_t minutesLeft = 0;
    bool ansi = false;
    std::string line;  // how the caller is reached
};

// The sysop's log of one session: a line an event, each after the node ("-" until the start
// line names it), so that the sessions of many nodes in one log are told apart (the log itself
// stamps the time and the process). Without a log it keeps nothing.
class SessionLog {
public:
    SessionLog() = default;
    explicit SessionLog(std::unique_ptr<platform::EventLog> log) : log_(std::move(log)) {}

    void Start(const SessionStart& start);
    // The drop file read, where its folder held others the door did not read.
    void DropFileChoice(std::string_view taken, const std::vector<std::string>& passedOver);
    // A search, when its listing ends: `cutShort` says what ended it early, if anything did.
    void Search(std::string_view query, std::int32_t recordsRead, std::int32_t usersListed,
                double milliseconds, std::string_view cutShort = {});
    void PauseAnswer(std::string_view answer);
    // How the session ended: "quit", "time expired", "error: ..." and so on.
    void End(std::string_view how);

private:
    void Write(const std::string& line);

    std::unique_ptr<platform::EventLog> log_;
    std::string node_ = "-";
};

}  // namespace quivex
