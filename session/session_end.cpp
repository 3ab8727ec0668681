#include "session/session_end.h"

#include <string>

namespace quivex {
namespace {

constexpr std::size_t kFarewellWidth = 76;
constexpr char kBadPortInformation[] = "Incorrect port Address and IRQ information!";

std::string FarewellLine(const std::string& message) {
    std::string line = message;
    if (line.size() < kFarewellWidth) {
        line.append(kFarewellWidth - line.size(), ' ');
    }
    return line;
}

// The farewell line, unless the line has found its caller gone: the carrier check point of the
// way out.
void Farewell(Session& session, const std::string& message) {
    if (session.terminal.CheckCarrier()) {
        return;
    }
    session.info.exitMessage = message;
    session.terminal.screens.ShowLine(Style::kFarewell, FarewellLine(message));
}

std::string HowItEnded(const CallEnd& end);

void SayGoodbye(Session& session, const CallEnd& end) {
    switch (end.reason) {
        case EndReason::kStopped:
            session.terminal.screens.ShowLocalLine(end.text);
            if (!end.sysopNote.empty()) {
                session.terminal.screens.ShowLocalLine(end.sysopNote);
            }
            return;
        case EndReason::kCarrierLost:
        case EndReason::kSignal:
        case EndReason::kStalled:
            return;
        case EndReason::kLineRefused:
            session.terminal.screens.ShowLocalLine(kBadPortInformation);
            Farewell(session, {});
            return;
        case EndReason::kError:
            Farewell(session, kErrorFarewell);
            // The sysop reads why on the screen, as the log gives it; the caller is told no more.
            session.terminal.screens.SetLocalColour(LocalColourOf(Style::kPrompt));
            session.terminal.screens.ShowLocalLine(HowItEnded(end));
            return;
        case EndReason::kQuit:
        case EndReason::kTimeExpired:
        case EndReason::kInactivity:
            break;
    }
    Farewell(session, end.text);
}

// The end as the log gives it.
std::string HowItEnded(const CallEnd& end) {
    switch (end.reason) {
        case EndReason::kQuit:
            return "quit";
        case EndReason::kTimeExpired:
            return "time expired";
        case EndReason::kInactivity:
            return "inactivity";
        case EndReason::kCarrierLost:
            return "carrier lost";
        case EndReason::kSignal:
            return "signal";
        case EndReason::kStalled:
            return "carrier lost: the caller took no output for 30 s";
        case EndReason::kError:
            return end.text.empty() ? "error" : "error: " + end.text;
        case EndReason::kStopped:
            return "stopped: " + end.text;
        case EndReason::kLineRefused:
            break;
    }
    return "stopped";
}

template <class Step>
void Quietly(const Step& step) {
    try {
        step();
    } catch (...) {  // already on the way out: nothing more to show for it
    }
}

}  // namespace

void EndCall(Session& session, const CallEnd& end) {
    Quietly([&] { SayGoodbye(session, end); });
    Quietly([&] { session.terminal.CloseLine(); });
    Quietly([&] { session.users.CloseUsersFile(); });
    session.log.End(HowItEnded(end));
}

}  // namespace quivex
