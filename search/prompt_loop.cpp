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

void RunPass(const SessionInfo& session, CallerTerminal& terminal, UsersFile& users) {
    terminal.link.PollCarrierEvent();
    if (std::optional<std::string> farewell = terminal.callerInput.CheckSessionTime()) {
        throw CallEnds{*farewell};
    }
    Screens& screens = terminal.screens;
    const char* prompt = session.secSearchAllowed ? kLongPrompt : kShortPrompt;
    const ParsedInput input = ParseQuery(terminal.AskLine({prompt}), session.secSearchAllowed);
    switch (input.action) {
        case QueryAction::kQuit:
            throw CallEnds{kQuitFarewell + session.boardName};
        case QueryAction::kHelp:
            screens.ShowBlock(Style::kHelp, HelpLines(session.secSearchAllowed));
            return;
        case QueryAction::kTooShort:
            screens.RemoveTypedLine();
            screens.Beep();
            return;
        case QueryAction::kSecurityRefused:
            screens.EraseTypedLine();
            screens.EraseTypedLine();
            screens.Beep();
            return;
        case QueryAction::kNoKey:
            screens.EraseTypedLine();
            return;
        case QueryAction::kSearch:
            screens.EraseTypedLine();
            ScanAndList(terminal, users, input.query);
            return;
    }
}

}  // namespace

void PromptLoop(const SessionInfo& session, CallerTerminal& terminal, UsersFile& users) {
    for (;;) {
        RunPass(session, terminal, users);
    }
}

}  // namespace quivex
