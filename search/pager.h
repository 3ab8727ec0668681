#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/clock.h"
#include "terminal/call_end.h"
#include "terminal/caller_terminal.h"

namespace quivex {

inline constexpr char kColumnHeader[] =
    "   Name                Alias                From                 Last   Sec";

// The listing's pages: the column header, then 21 lines to a page, each page followed by the
// "More[Y/n]?" pause. It keeps the answers, and the time spent waiting for them, for the log.
class Pager {
public:
    // Shows the header.
    Pager(CallerTerminal& terminal, platform::Clock& clock);

    // Shows one line of the listing; false when the caller answered N at the pause it ended, or
    // the call ended there.
    bool Show(const std::string& line);
    // Ends the listing: a search that listed nobody says so.
    void End();
    std::int32_t Listed() const { return listed_; }
    // The end of the call, when it came at a pause instead of an answer.
    std::optional<CallEnd>& CallEnded() { return end_; }
    // Whether the caller answered N at a pause.
    bool Stopped() const { return stopped_; }
    // The answers in order, each with how many times running it was given: a caller who goes
    // on through a long listing answers the same at every pause, and it is kept once.
    const std::vector<std::pair<std::string, std::int32_t>>& Answers() const { return answers_; }
    double SecondsAtPauses() const { return secondsAtPauses_; }

private:
    bool Pause();
    void ShowHeader();

    CallerTerminal& terminal_;
    platform::Clock& clock_;
    std::int32_t listed_ = 0;
    std::int16_t pageLines_ = 0;  // lines shown since the last pause
    std::vector<std::pair<std::string, std::int32_t>> answers_;
    double secondsAtPauses_ = 0;
    bool stopped_ = false;
    std::optional<CallEnd> end_;
};

}  // namespace quivex
