#include "search/pager.h"

#include "text/upper_case.h"

namespace quivex {
namespace {

constexpr std::int16_t kLinesPerPage = 21;
constexpr char kMorePrompt[] = "More[Y/n]?";
constexpr char kMoreKeyboardPrompt[] = "More[Y/n]";
constexpr char kNoMatches[] = "No matching users found.";

}  // namespace

Pager::Pager(CallerTerminal& terminal, SessionLog& log) : terminal_(terminal), log_(log) {
    ShowHeader();
}

bool Pager::Show(const std::string& line) {
    terminal_.screens.ShowUsersLine(Style::kListing, line);
    ++listed_;
    if (++pageLines_ < kLinesPerPage) {
        return true;
    }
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
    const std::string answer = terminal_.AskLine({kMorePrompt, kMoreKeyboardPrompt});
    log_.PauseAnswer(answer);
    Screens& screens = terminal_.screens;
    if (!answer.empty() && UpperCaseByte(answer.front()) == 'N') {
        screens.EraseTypedLine();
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
