#include "search/prompt_loop.h"

#include <array>
#include <optional>
#include <string>
#include <vector>

#include "search/scan_and_list.h"
#include "search/search_query.h"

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

// What ended a search early, for its line in the log; empty when nothing did.
std::string_view CutShort(const ScanCounts& counts) {
    if (counts.end) {
        return "by the call's end at a pause";
    }
    return counts.stoppedAtPause ? "by N at a pause" : "";
}

// The search, timed from the erase of the typed line to the end of the listing, less the time
// the pauses waited for their answers; logged then, its pauses after it. The end of the call
// when it came at a page pause.
std::optional<CallEnd> Search(const SearchDesk& desk, std::string_view typed,
                              const SearchQuery& query) {
    const double start = desk.clock.SteadySeconds();
    desk.terminal.screens.EraseTypedLine();
    ScanCounts counts = ScanAndList(desk.terminal, desk.users, desk.clock, desk.workers, query);
    const double milliseconds =
        (desk.clock.SteadySeconds() - start - counts.secondsAtPauses) * 1000.0;
    desk.log.Search(typed, counts.recordsRead, counts.usersListed, milliseconds, CutShort(counts));
    for (const auto& [answer, times] : counts.pauseAnswers) {
        for (std::int32_t i = 0; i < times; ++i) {
            desk.log.PauseAnswer(answer);
        }
    }
    return std::move(counts.end);
}

// One pass of the loop; the end of the call when it came.
std::optional<CallEnd> RunPass(const SearchDesk& desk) {
    const SessionInfo& session = desk.session;
    CallerTerminal& terminal = desk.terminal;
    if (std::optional<CallEnd> lost = terminal.CheckCarrier()) {
        return lost;
    }
    if (std::optional<CallEnd> expired = terminal.callerInput.CheckSessionTime()) {
        return expired;
    }
    Screens& screens = terminal.screens;
    const char* prompt = session.secSearchAllowed ? kLongPrompt : kShortPrompt;
    // The search's workers start once the first prompt is up, so that no thread slows the
    // session's start; later prompts find them started.
    Answer answer = terminal.AskLine(
        {.prompt = prompt, .onceShown = [&desk] { PrepareSearches(desk.users, desk.workers); }});
    if (answer.end) {
        return std::move(answer.end);
    }
    const std::string& typed = answer.text;
    const ParsedInput input = ParseQuery(typed, session.secSearchAllowed);
    switch (input.action) {
        case QueryAction::kQuit:
            return CallEnd{EndReason::kQuit, kQuitFarewell + session.boardName};
        case QueryAction::kHelp:
            screens.ShowBlock(Style::kHelp, HelpLines(session.secSearchAllowed));
            break;
        case QueryAction::kTooShort:
        case QueryAction::kSecurityRefused:
            screens.RefuseTypedLine();
            break;
        case QueryAction::kNoKey:
            screens.EraseTypedLine();
            break;
        case QueryAction::kSearch:
            return Search(desk, typed, input.query);
    }
    return std::nullopt;
}

}  // namespace

CallEnd PromptLoop(const SearchDesk& desk) {
    for (;;) {
        if (std::optional<CallEnd> end = RunPass(desk)) {
            return std::move(*end);
        }
    }
}

}  // namespace quivex
