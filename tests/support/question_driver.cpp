/*
 * Plays a whole session with the program by answering its questions from a script until it ends or
 * the time is up. Each round takes in new output, looks for a question on the caller's line first
 * and on the sysop's screen otherwise, checks the screen, then types one answer. Both sides draw
 * on the same queries and page count.
 */
#include "tests/support/question_driver.h"

#include <gtest/gtest.h>

#include <chrono>

namespace quivex::testing {

QuestionDriver::QuestionDriver(PtySession& session, CallerLine* caller, const ProgramTexts& texts,
                               const CallerScript& script)
    : session_(session), caller_(caller), texts_(texts), script_(script) {}

ExitStatus QuestionDriver::Run(Millis limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < deadline) {
        const ExitStatus status = session_.WaitForExit(Millis(20));
        if (status.how != ExitStatus::How::kRunning) {
            return status;
        }
        // This text is not expected to arrive; the wait is there to take in the caller's output
        // for 10 ms.
        if (caller_ != nullptr) {
            caller_->WaitFor("\x01never sent\x02", Millis(10));
        }
        if (const auto question = CallerQuestion()) {
            LookAtTheScreen();
            // Marked before typing, so that the same question is not answered twice and whatever
            // the answer brings counts as new.
            callerMark_ = caller_->Received().size();
            caller_->Type(Answer(*question) + "\r");
        } else if (const auto keyboardQuestion = KeyboardQuestion()) {
            LookAtTheScreen();
            screenMark_ = session_.Output().size();
            session_.Type(Answer(*keyboardQuestion) + "\r");
        }
    }
    return session_.WaitForExit(Millis(0));
}

void QuestionDriver::LookAtTheScreen() const {
    const std::optional<int> stray = texts_.StrayRow(session_.Screen());
    EXPECT_FALSE(stray.has_value())
        << "row " << stray.value_or(0) << " is none of the program's texts\n"
        << session_.Dump();
}

std::string QuestionDriver::Answer(Question question) {
    if (question == Question::kPagePause) {
        // With pagesSeen 2, the pauses after a prompt get y, y, then n; the next prompt starts the
        // count again.
        return pagesAnswered_++ < script_.pagesSeen ? "y" : "n";
    }
    pagesAnswered_ = 0;
    return nextQuery_ < script_.queries.size() ? script_.queries[nextQuery_++] : "q";
}

std::optional<QuestionDriver::Question> QuestionDriver::CallerQuestion() const {
    if (caller_ == nullptr || caller_->Received().size() <= callerMark_) {
        return std::nullopt;
    }
    std::string recent = caller_->Received().substr(callerMark_);
    // A warning or bell arriving after a question would hide it from the ends_with tests below.
    for (const std::string& warning :
         {std::string("\r\n") + kTimeWarning + "\r\n", std::string("\a")}) {
        for (std::size_t at; (at = recent.find(warning)) != std::string::npos;) {
            recent.erase(at, warning.size());
        }
    }
    if (recent.ends_with(kMorePrompt)) {
        return Question::kPagePause;
    }
    if (recent.ends_with(kLongPrompt) || recent.ends_with(kShortPrompt)) {
        return Question::kPrompt;
    }
    return std::nullopt;
}

std::optional<QuestionDriver::Question> QuestionDriver::KeyboardQuestion() const {
    if (session_.Output().size() <= screenMark_ ||
        (session_.SettingsNow().c_lflag & (ICANON | ECHO)) != 0) {
        return std::nullopt;
    }
    const TerminalScreen& screen = session_.Screen();
    const auto [row, column] = screen.Cursor();
    const std::string text = screen.RowText(row);
    // Columns count from 1 and RowText drops end blanks, so the cursor must stand one blank past
    // the text: column 12 for the 10 characters of kMorePrompt.
    if (column != static_cast<int>(text.size()) + 2) {
        return std::nullopt;
    }
    if (text == kMorePrompt) {
        return Question::kPagePause;
    }
    if (text == std::string(kLongPrompt) + "?" || text == std::string(kShortPrompt) + "?") {
        return Question::kPrompt;
    }
    return std::nullopt;
}

}  // namespace quivex::testing
