#pragma once

// Answers the door's questions as they come, on the keyboard or on the caller's line, from a
// script, and looks at the sysop's screen before each answer.

#include <cstddef>
#include <optional>
#include <string>

#include "tests/support/program_texts.h"
#include "tests/support/pty_harness.h"

namespace quivex::testing {

class QuestionDriver {
public:
    // `caller` is the caller's line of a remote session, or null for a local one.
    QuestionDriver(PtySession& session, CallerLine* caller, const ProgramTexts& texts,
                   const CallerScript& script);

    // Answers until the door ends or `limit` has passed; the door's status then.
    ExitStatus Run(Millis limit);

    // Asserts that the screen holds nothing but the program's texts.
    void LookAtTheScreen() const;

private:
    enum class Question { kPrompt, kPagePause };

    std::string Answer(Question question);
    // What the door asks the caller since the last answer: the sent text ends with a question,
    // perhaps with time warnings after it.
    std::optional<Question> CallerQuestion() const;
    // What the door asks at the keyboard: the cursor waits after the "? " of a question.
    std::optional<Question> KeyboardQuestion() const;

    PtySession& session_;
    CallerLine* caller_;
    const ProgramTexts& texts_;
    const CallerScript& script_;
    std::size_t callerMark_ = 0;
    std::size_t screenMark_ = 0;
    std::size_t nextQuery_ = 0;
    int pagesAnswered_ = 0;
};

}  // namespace quivex::testing
