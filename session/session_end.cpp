#include "session/session_end.h"

#include <string>

namespace quivex {
namespace {

constexpr std::size_t kFarewellWidth = 76;

std::string FarewellLine(const std::string& message) {
    std::string line = message;
    if (line.size() < kFarewellWidth) {
        line.append(kFarewellWidth - line.size(), ' ');
    }
    return line;
}

}  // namespace

void EndSession(Session& session) {
    session.ending = true;
    session.terminal.CheckCarrier();
    session.terminal.screens.ShowLine(Style::kFarewell, FarewellLine(session.info.exitMessage));
    CloseAndExit(session);
}

void CloseAndExit(Session& session) {
    session.ending = true;
    session.terminal.CloseLine();
    session.users.CloseUsersFile();
    throw ProgramEnd{};
}

void ErrorExit(Session& session) {
    session.terminal.CheckCarrier();
    session.info.exitMessage = kErrorFarewell;
    EndSession(session);
}

void EndAfterFailure(Session& session) {
    if (session.ending) {
        CloseAndExit(session);
    }
    ErrorExit(session);
}

}  // namespace quivex
