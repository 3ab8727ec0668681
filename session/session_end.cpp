#include "session/session_end.h"

#include <string>

#include "search/users_file.h"
#include "session/session_state.h"
#include "terminal/caller_link.h"
#include "terminal/term_output.h"

namespace quivex {
namespace {

constexpr std::size_t kFarewellWidth = 76;
constexpr int kFarewellColour = 5;
constexpr int kFarewellEntry = 4;

bool sessionEnding = false;

std::string FarewellLine() {
    std::string line = sessionInfo.exitMessage;
    if (line.size() < kFarewellWidth) {
        line.append(kFarewellWidth - line.size(), ' ');
    }
    return line;
}

}  // namespace

void EndSession() {
    sessionEnding = true;
    PollCarrierEvent();
    const std::string line = FarewellLine();
    SetLocalColour(kFarewellColour);
    ShowLocalLine(line);
    if (sessionInfo.remote) {
        SendColouredLine(kFarewellEntry, line);
    }
    CloseAndExit();
}

void CloseAndExit() {
    sessionEnding = true;
    PollCarrierEvent();
    CloseCallerLink();
    CloseUsersFile();
    throw ProgramEnd{};
}

void ErrorExit() {
    PollCarrierEvent();
    sessionInfo.exitMessage = kErrorFarewell;
    EndSession();
}

void EndAfterFailure() {
    if (sessionEnding) {
        CloseAndExit();
    }
    ErrorExit();
}

void ResetSessionEnd() {
    sessionEnding = false;
}

}  // namespace quivex
