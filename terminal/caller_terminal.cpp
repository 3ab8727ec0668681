/*
 * Puts a question to whoever answers and turns the state of the caller's line into the end of the
 * call. Screens holds the connected line, so the line checks and the close ask it first and allow
 * for a null pointer, as it is before OpenLine and after CloseLine.
 */
#include "terminal/caller_terminal.h"

namespace quivex {

Answer CallerTerminal::AskLine(const Question& question) {
    const auto meanwhile = [&question] {
        if (question.onceShown) {
            question.onceShown();
        }
    };
    if (style_.remote) {
        screens.ShowPrompt(Style::kPrompt, question.prompt);
        meanwhile();
        return callerInput.ReadCallerAnswer(question.prompt);
    }
    screens.SetLocalColour(LocalColourOf(Style::kPrompt));
    // ShowPrompt does this for the remote caller; here it must come before any prompt text, whose
    // length is counted from this point.
    screens.StartTypedLine();
    if (question.keyboardPrompt.empty()) {
        screens.ShowLocalPrompt(question.prompt);
    }
    meanwhile();
    return keyboard.ReadLocalLine(question.keyboardPrompt);
}

void CallerTerminal::OpenLine(const platform::LineRequest& request) {
    screens.Connect(lines_.OpenLine(request));
}

std::optional<CallEnd> CallerTerminal::CheckCarrier() {
    const platform::CallerLine* line = screens.Line();
    return EndOfLoss(line != nullptr ? line->Gone() : platform::LineLoss::kNone);
}

std::optional<CallEnd> CallerTerminal::LookAtLine() {
    platform::CallerLine* line = screens.Line();
    return EndOfLoss(line != nullptr ? line->Look() : platform::LineLoss::kNone);
}

void CallerTerminal::CloseLine() {
    // Keeps its own copy of the pointer, since Disconnect nulls the one in Screens; a second call
    // finds null and does nothing.
    if (platform::CallerLine* line = screens.Line()) {
        screens.Disconnect();  // first, so a failing close is never tried twice
        line->Close();
    }
}

std::string CallerTerminal::DescribeLine() {
    const platform::CallerLine* line = screens.Line();
    return line != nullptr ? line->Describe() : "none";
}

}  // namespace quivex
