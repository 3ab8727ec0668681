/*
 * Counts listed lines into pages and asks the caller at each full one whether to go on. Show
 * returns false once the listing must stop, and Stopped and CallEnded then tell an N from an ended
 * call.
 */
#include "search/pager.h"

#include <utility>

#include "text/upper_case.h"

namespace quivex {
namespace {

constexpr std::int16_t kLinesPerPage = 21;
constexpr char kMorePrompt[] = "More[Y/n]?";
constexpr char kMoreKeyboardPrompt[] = "More[Y/n]";
constexpr char kNoMatches[] = "No matching users found.";

}  // namespace

Pager::Pager(CallerTerminal& terminal, platform::Clock& clock)
    : terminal_(terminal), clock_(clock) {
    ShowHeader();
}

bool Pager::Show(const std::string& line) {
    terminal_.screens.ShowUsersLine(Style::kListing, line);
    ++listed_;
    if (++pageLines_ < kLinesPerPage) {
        return true;
    }
    // The pause follows the 21st line at once, whether or not another match comes: 42 lines pause
    // twice.
    pageLines_ = 0;
    return Pause();
}

void Pager::End() {
    if (listed_ == 0) {
        terminal_.screens.ShowLine(Style::kListing, kNoMatches);
    }
}

// True when the caller wants more.
bool Pager::Pause() {
    const double asked = clock_.SteadySeconds();
    Answer answer = terminal_.AskLine({kMorePrompt, kMoreKeyboardPrompt});
    // Added before the end is looked at, so a wait that the call's end cut short counts too.
    secondsAtPauses_ += clock_.SteadySeconds() - asked;
    if (answer.end) {
        end_ = std::move(answer.end);
        return false;
    }
    // Answers "", "", "y" are kept as ("", 2), ("y", 1).
    if (!answers_.empty() && answers_.back().first == answer.text) {
        ++answers_.back().second;
    } else {
        answers_.emplace_back(answer.text, 1);
    }
    Screens& screens = terminal_.screens;
    // Only the first byte decides, so an empty answer goes on.
    if (!answer.text.empty() && UpperCaseByte(answer.text.front()) == 'N') {
        screens.EraseTypedLine();
        stopped_ = true;
        return false;
    }
    screens.ClearScreens();
    ShowHeader();
    return true;
}

void Pager::ShowHeader() {
    terminal_.screens.ShowLine(Style::kPrompt, kColumnHeader);
}

}  // namespace quivex
