#include "search/prompt_loop.h"

#include <array>
#include <optional>
#include <string>
#include <vector>

#include "search/scan_and_list.h"
#include "search/search_query.h"
#include "terminal/call_end.h"

namespace quivex {
namespace {

constexpr char kLongPrompt[] = "Enter [Name], [$Alias], [@City], [#Sec[+-]], <H>elp, <Q>uit:";
constexpr char kShortPrompt[] = "Enter [Name], [$Alias], [@City], <H>elp, <Q>uit:";
constexpr char kQuitFarewell[] = "Thanks for using Quivex, Returning to ";

constexpr std::array<const char*, 5> kHelpLines = {
    "You may enter any reasonably correct spelling of a [Name or partial Name],",
    "[$Alias], or [@City]. Only the closest matches will be displayed. You may ",
    "make another attempt with alternate spelling until you find the name you ",
    "seek. UPPER or lower case may be used with equal results. Leading flags are",
    "required for '$'= Alias and '@' = City searches.",
};
constexpr std::array<const char*, 2> kSecurityHelpLines = {
    "You may make Security Level searches by preceding the number with '#'. Put",
    "a '+' (equal or greater than), or '-' (less than) after it to amplify.",
};

std::vector<const char*> HelpLines(bool secSearchAllowed) {
    std::vector<const char*> lines(kHelpLines.begin(), kHelpLines.end());
    if (secSearchAllowed) {
        lines.insert(lines.end(), kSecurityHelpLines.begin(), kSecurityHelpLines.end());
    }
    return lines;
}

// The search, timed from the erase of the typed line to the end of the listing.
void Search(const SearchDesk& desk, std::string_view typed, const SearchQuery& query) {
    const double start = desk.clock.SteadySeconds();
    desk.terminal.screens.EraseTypedLine();
    const ScanCounts counts = ScanAndList(desk.terminal, desk.users, desk.log, query);
    const double milliseconds = (desk.clock.SteadySeconds() - start) * 1000.0;
    desk.log.Search(typed, counts.recordsRead, counts.usersListed, milliseconds);
}

void RunPass(const SearchDesk& desk) {
    const SessionInfo& session = desk.session;
    CallerTerminal& terminal = desk.terminal;
    terminal.link.PollCarrierEvent();
    if (std::optional<std::string> farewell = terminal.callerInput.CheckSessionTime()) {
        throw CallEnds{*farewell};
    }
    Screens& screens = terminal.screens;
    const char* prompt = session.secSearchAllowed ? kLongPrompt : kShortPrompt;
    const std::string typed = terminal.AskLine({prompt});
    const ParsedInput input = ParseQuery(typed, session.secSearchAllowed);
    switch (input.action) {
        case QueryAction::kQuit:
            throw CallEnds{kQuitFarewell + session.boardName, EndReason::kQuit};
        case QueryAction::kHelp:
            screens.ShowBlock(Style::kHelp, HelpLines(session.secSearchAllowed));
            return;
        case QueryAction::kTooShort:
        case QueryAction::kSecurityRefused:
            screens.RefuseTypedLine();
            return;
        case QueryAction::kNoKey:
            screens.EraseTypedLine();
            return;
        case QueryAction::kSearch:
            Search(desk, typed, input.query);
            return;
    }
}

}  // namespace

void PromptLoop(const SearchDesk& desk) {
    for (;;) {
        RunPass(desk);
    }
}

}  // namespace quivex
