/*
 * Starts the door for a test in one of three ways of passing it a caller, then plays a scripted
 * conversation against it. A call owns a separate caller line only when the caller is not on the
 * door's own terminal. Scripts are lists of steps, each with keys to type and text to await;
 * helpers rewrite their Enter key or build the users and result lines tests compare with.
 */
#include "tests/support/board_call.h"

namespace quivex::testing {
namespace {

// Long enough for the door to have answered a keystroke it was going to answer.
constexpr Millis kQuietMoment{300};

const TestUser kBobby{"ROBERT BROWN", "BOBBY", "DALLAS, TX", "09-09-25", 5};

// The two handovers that use a line read its device path, so it must not be null for them; for the
// board's pseudo-terminal it is never touched.
PtySession::Launch LaunchFor(const TempBoard& board, Handover handover, const CallerLine* line,
                             bool standardErrorApart) {
    PtySession::Launch launch{.folder = board.Folder(),
                              .environment = {{"QUIVEX_COM1", "-"}},
                              .standardErrorApart = standardErrorApart};
    switch (handover) {
        case Handover::kDevice:
            launch.environment = {{"QUIVEX_COM1", line->DevicePath()}};
            break;
        case Handover::kStandardIo:
            launch.standardInput = line->DevicePath();
            launch.standardOutput = line->DevicePath();
            break;
        case Handover::kBoardPty:
            launch.charset = Charset::kCp437;  // the terminal is the caller's
            break;
    }
    return launch;
}

}  // namespace

const char* NameOf(Handover handover) {
    switch (handover) {
        case Handover::kDevice:
            return "OnADevice";
        case Handover::kStandardIo:
            return "OnStandardIo";
        case Handover::kBoardPty:
            return "OnTheBoardsPty";
    }
    return "";
}

void PrintTo(Handover handover, std::ostream* out) {
    *out << NameOf(handover);
}

BoardCall::BoardCall(const TempBoard& board, Handover handover, bool standardErrorApart) {
    if (handover != Handover::kBoardPty) {
        line_ = std::make_unique<CallerLine>();
    }
    door_ =
        std::make_unique<PtySession>(LaunchFor(board, handover, line_.get(), standardErrorApart));
}

ExitStatus BoardCall::WaitForExit(Millis limit) {
    const ExitStatus status = door_->WaitForExit(limit);
    // After a timeout the door is still running and the line is left alone; once it has ended, the
    // line is read to its end so that Received() can give the whole transcript.
    if (line_ && status.how != ExitStatus::How::kRunning) {
        line_->ReceivedToEnd();
    }
    return status;
}

void BoardCall::HangUp() {
    if (line_) {
        line_->HangUp();
    } else {
        door_->HangUp();
    }
}

::testing::AssertionResult Play(StreamEnd& caller, const std::vector<CallerStep>& steps) {
    for (std::size_t i = 0; i < steps.size(); ++i) {
        const CallerStep& step = steps[i];
        caller.Type(step.keys);
        // With no text to await, the step passes only if the caller hears nothing for 300 ms.
        const bool answered =
            step.until.empty() ? caller.StaysQuiet(kQuietMoment) : caller.WaitFor(step.until);
        if (!answered) {
            return ::testing::AssertionFailure()
                   << "step " << i + 1 << " typed " << ::testing::PrintToString(step.keys)
                   << (step.until.empty()
                           ? " and got an answer"
                           : " and never got " + ::testing::PrintToString(step.until))
                   << "\ncaller got: " << ::testing::PrintToString(caller.Received()) << "\n"
                   << caller.Dump();
        }
    }
    return ::testing::AssertionSuccess();
}

std::vector<CallerStep> WithEnter(std::vector<CallerStep> steps, const std::string& enter) {
    for (CallerStep& step : steps) {
        std::string keys;
        for (const char c : step.keys) {
            // One typed Enter may become two bytes: with CrNul, "n\r" turns into 'n', CR and NUL.
            keys += c == '\r' ? enter : std::string(1, c);
        }
        step.keys = keys;
    }
    return steps;
}

void PrintTo(const EnterForm& enter, std::ostream* out) {
    *out << enter.name;
}

const std::vector<EnterForm>& EnterForms() {
    // CrNul gives its length because a plain C string would end at the NUL and leave a lone CR.
    static const std::vector<EnterForm> forms = {
        {"Cr", "\r"},
        {"CrLf", "\r\n"},
        {"CrNul", std::string("\r\0", 2)},
        {"Lf", "\n"},
    };
    return forms;
}

std::vector<CallerStep> SearchesAPauseAndTheQuit(const std::string& prompt) {
    return {{"", prompt},           {"$bobby\r", prompt}, {"$bobby\r", prompt},
            {"#0+\r", kMorePrompt}, {"n\r", prompt},      {"q\r", kQuitFarewell}};
}

std::vector<TestUser> PagedBoardUsers() {
    std::vector<TestUser> users{kBobby};
    for (int i = 1; i <= 23; ++i) {
        const std::string number = std::to_string(i);
        users.push_back({"CALLER " + number, "HANDLE " + number, "CITY " + number, "02-03-26",
                         static_cast<std::int16_t>(100 + i)});
    }
    // Index 3 is CALLER 3, since Bobby holds index 0; 0x81 is ü in code page 437.
    users[3].name = "M\x81LLER 3";
    return users;
}

std::string BobbysLine() {
    return ResultLineOf(kBobby);
}

std::size_t TimesIn(const std::string& text, const std::string& part) {
    std::size_t count = 0;
    // Moving on by one character counts overlapping matches: "aa" is found twice in "aaa".
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) {
        ++count;
    }
    return count;
}

}  // namespace quivex::testing
