#pragma once

// The door started for one caller the ways today's boards start it, and the caller's side of
// the call played as a list of steps.

#include <memory>
#include <string>
#include <vector>

#include "tests/support/pty_harness.h"

namespace quivex::testing {

// How the board hands its caller to the door.
enum class Handover {
    // QUIVEX_COM1 names the caller's device; the door's own terminal is the sysop's.
    kDevice,
    // QUIVEX_COM1=-: the caller's device is standard input and output; the door's controlling
    // terminal is the sysop's.
    kStandardIo,
    // QUIVEX_COM1=-, the door started as forkpty starts it: the caller's pseudo-terminal is
    // standard input, output and error and the controlling terminal. No sysop's screen.
    kBoardPty,
};
const char* NameOf(Handover handover);
void PrintTo(Handover handover, std::ostream* out);

// The door on `board` (its files written), with the caller handed over as said; standard error
// goes to a pipe the test reads when `standardErrorApart`.
class BoardCall {
public:
    BoardCall(const TempBoard& board, Handover handover, bool standardErrorApart = false);

    StreamEnd& Caller() { return line_ ? static_cast<StreamEnd&>(*line_) : *door_; }
    // The sysop's screen, or null when the board gives the door none.
    PtySession* Sysop() { return line_ ? door_.get() : nullptr; }
    // Waits for the door to end, then takes in everything the caller was sent.
    ExitStatus WaitForExit(Millis limit = kWaitLimit);
    // The caller hangs up.
    void HangUp();
    void Signal(int signal) { door_->Signal(signal); }
    const std::string& StandardError() const { return door_->StandardError(); }

private:
    std::unique_ptr<CallerLine> line_;
    std::unique_ptr<PtySession> door_;
};

// One thing the caller does: types `keys`, then waits until `until` arrives after what the
// previous step found. An empty `until` means the keys must bring nothing back for a moment.
struct CallerStep {
    std::string keys;
    std::string until;
};

// Plays the steps in order; fails at the first that does not get its answer, with what the
// caller was sent.
::testing::AssertionResult Play(StreamEnd& caller, const std::vector<CallerStep>& steps);

// The steps with every CR of their keys sent as `enter`.
std::vector<CallerStep> WithEnter(std::vector<CallerStep> steps, const std::string& enter);

// A way a terminal sends Enter.
struct EnterForm {
    const char* name;
    std::string bytes;
};
void PrintTo(const EnterForm& enter, std::ostream* out);
// CR, CR LF, CR NUL and LF alone.
const std::vector<EnterForm>& EnterForms();

// On a board of PagedBoardUsers() whose prompt is `prompt`: two alias searches for "$bobby" in
// a row, "n" at a page pause, and the quit, each ended with CR. Each step only works when the
// Enter before it left nothing behind; ROBERT BROWN is listed twice.
std::vector<CallerStep> SearchesAPauseAndTheQuit(const std::string& prompt);

// A board of 24 users: ROBERT BROWN (alias BOBBY) in the first record, then CALLER 1 to 23
// (aliases HANDLE n, cities CITY n, levels 100 + n), the third named M\x81LLER 3 with a PC
// character. "#0+" lists all of them: 21, the page pause, then 3 more.
std::vector<TestUser> PagedBoardUsers();
// The listing's line for ROBERT BROWN, the one user "$bobby" finds.
std::string BobbysLine();

// How often `part` stands in `text`.
std::size_t TimesIn(const std::string& text, const std::string& part);

}  // namespace quivex::testing
