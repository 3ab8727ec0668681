#include "search/prompt_loop.h"

#include <array>
#include <string>
#include <vector>

#include "search/scan_and_list.h"
#include "search/search_query.h"
#include "session/session_end.h"
#include "session/session_state.h"
#include "terminal/caller_input.h"
#include "terminal/caller_link.h"
#include "terminal/local_input.h"
#include "terminal/term_output.h"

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

std::vector<const char*> HelpLines() {
    std::vector<const char*> lines(kHelpLines.begin(), kHelpLines.end());
    if (sessionInfo.secSearchAllowed) {
        lines.insert(lines.end(), kSecurityHelpLines.begin(), kSecurityHelpLines.end());
    }
    return lines;
}

void ShowHelp() {
    const std::vector<const char*> lines = HelpLines();
    if (sessionInfo.remote) {
        SendColouredLine(2, lines.front());
        for (std::size_t i = 1; i < lines.size(); ++i) {
            SendLine(lines[i]);
        }
    }
    SetLocalColour(2);
    for (const char* line : lines) {
        ShowLocalLine(line);
    }
}

std::string ReadQuery(const char* prompt) {
    if (!sessionInfo.remote) {
        SetLocalColour(7);
        return ReadLocalLine("");
    }
    SendColoured(1, prompt);
    return ReadCallerAnswer();
}

void EraseTypedLine() {
    EraseLocalLine();
    SendTermCode(5);
}

void RefuseShortInput() {
    EraseLocalLine();
    MoveLocalCursorUp();
    SendTermCode(5);
    Beep();
}

void RunPass() {
    PollCarrierEvent();
    pageLineCounter = 0;
    sessionInfo.exitMessage.clear();
    if (CheckSessionTime()) {
        EndSession();
    }
    const char* prompt = sessionInfo.secSearchAllowed ? kLongPrompt : kShortPrompt;
    SetLocalColour(7);
    ShowLocal(prompt);
    const ParsedInput input = ParseQuery(ReadQuery(prompt), sessionInfo.secSearchAllowed);
    switch (input.action) {
        case QueryAction::kQuit:
            sessionInfo.exitMessage = kQuitFarewell + sessionInfo.boardName;
            EndSession();
        case QueryAction::kHelp:
            ShowHelp();
            return;
        case QueryAction::kTooShort:
            RefuseShortInput();
            return;
        case QueryAction::kSecurityRefused:
            EraseTypedLine();
            EraseTypedLine();
            Beep();
            return;
        case QueryAction::kNoKey:
            EraseTypedLine();
            return;
        case QueryAction::kSearch:
            EraseTypedLine();
            ScanAndList(input.query);
            return;
    }
}

}  // namespace

void PromptLoop() {
    for (;;) {
        RunPass();
    }
}

}  // namespace quivex
