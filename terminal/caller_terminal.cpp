#include "terminal/caller_terminal.h"

namespace quivex {

std::string CallerTerminal::AskLine(const Question& question) {
    if (session_.remote) {
        screens.ShowPrompt(Style::kPrompt, question.prompt);
        return callerInput.ReadCallerAnswer();
    }
    screens.SetLocalColour(LocalColourOf(Style::kPrompt));
    screens.StartTypedLine();
    if (question.keyboardPrompt.empty()) {
        screens.ShowLocalPrompt(question.prompt);
    }
    return keyboard.ReadLocalLine(question.keyboardPrompt);
}

}  // namespace quivex
