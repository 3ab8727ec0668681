#include "session/door.h"

#include <functional>

#include "platform/termination.h"
#include "search/prompt_loop.h"
#include "session/config.h"
#include "session/drop_file.h"
#include "session/session.h"
#include "session/session_end.h"
#include "terminal/call_end.h"
#include "text/upper_case.h"

namespace quivex {
namespace {

constexpr char kMissingConfig[] = "I can not find the QUIVEX.CFG, Configuration file!";
constexpr char kBadPortInformation[] = "Incorrect port Address and IRQ information!";
constexpr std::int16_t kLocalMinutes = 32000;

// Ends the run before anything is open: shows the message with a line end, nothing else.
[[noreturn]] void StopAtOnce(Session& session, std::string_view message) {
    session.endedBy = "stopped: " + std::string(message);
    session.terminal.screens.ShowLocalLine(message);
    throw ProgramEnd{};
}

bool AsksForLocalMode(std::string_view commandTail) {
    return UpperCased(commandTail).find("/L") != std::string::npos;
}

void SetLocalDefaults(SessionInfo& info, platform::Clock& clock) {
    info.minutesLeft = kLocalMinutes;
    info.startTime = platform::ClockSeconds(clock);
    info.secSearchAllowed = true;
    info.ansi = true;
}

// QUIVEX_TELNET=on or off; otherwise off where the board speaks telnet with the caller itself,
// and left to the kind of line everywhere else.
std::optional<platform::Telnet> TelnetSetting(const SessionInfo& info,
                                              platform::Environment& environment) {
    const std::optional<std::string> setting = environment.Variable("QUIVEX_TELNET");
    if (setting && UpperCased(*setting) == "ON") {
        return platform::Telnet::kOn;
    }
    if ((setting && UpperCased(*setting) == "OFF") || info.boardSpeaksTelnet) {
        return platform::Telnet::kOff;
    }
    return std::nullopt;
}

platform::LineRequest RequestOf(const SessionInfo& info, platform::Environment& environment) {
    return {.port = info.commPort,
            .irq = info.portIrq,
            .baud = info.baudRate,
            .flow = info.flowControl == 2 ? platform::FlowControl::kRtsCts
                                          : platform::FlowControl::kNone,
            .driverMode = info.useFossil,
            .handedOver = info.lineHandle,
            .telnet = TelnetSetting(info, environment)};
}

// The caller's line at the drop file's port, or at the configured port address when there is
// one, and only with its IRQ.
void OpenCallerLink(Session& session) {
    SessionInfo& info = session.info;
    if (info.portAddress != 0) {
        info.commPort = info.portAddress;
        if (info.portIrq == 0) {
            session.terminal.screens.ShowLocalLine(kBadPortInformation);
            EndSession(session);
        }
    }
    session.terminal.link.OpenCallerLink(RequestOf(info, session.host.environment));
}

// The caller's values from the drop file or the local defaults, the session clock, the line.
void LoadSession(Session& session) {
    SessionInfo& info = session.info;
    platform::Environment& environment = session.host.environment;
    if (info.localMode) {
        SetLocalDefaults(info, session.host.clock);
        TakeBoardVariable(environment, info);
        return;
    }
    const std::optional<DropFile> dropFile =
        FindDropFile(session.host.files, environment, info.dropDir);
    if (!dropFile) {
        StopAtOnce(session, MissingDropFileText(environment));
    }
    ReadDropFile(session.host.files, environment, *dropFile, info);
    info.startTime = platform::ClockSeconds(session.host.clock);
    if (info.remote) {
        OpenCallerLink(session);
    }
}

const char* EndReasonText(EndReason reason) {
    switch (reason) {
        case EndReason::kQuit:
            return "quit";
        case EndReason::kTimeExpired:
            return "time expired";
        case EndReason::kInactivity:
            return "inactivity";
        case EndReason::kCarrierLost:
            break;
    }
    return "carrier lost";
}

// QUIVEX_LOG names the sysop's log; without it the session keeps none.
void OpenTheLog(Session& session) {
    if (const std::optional<std::string> path = session.host.environment.Variable("QUIVEX_LOG")) {
        session.log = SessionLog(session.host.files.OpenEventLog(*path));
    }
}

void LogTheStart(Session& session) {
    const SessionInfo& info = session.info;
    session.log.Start(
        {.dropFile = info.dropFilePath,
         .kind = info.dropFileKind,
         .node = info.node,
         .name = info.callerName,
         .alias = info.callerAlias,
         .line = info.remote ? session.host.serial.Describe() : "the local keyboard"});
    if (!info.dropFilesPassedOver.empty()) {
        session.log.DropFileChoice(info.dropFilePath, info.dropFilesPassedOver);
    }
}

// The end a call takes when a guard, the caller or the time limit ends it.
std::function<void()> EndWithFarewell(Session& session, std::string farewell) {
    return [&session, farewell = std::move(farewell)] {
        session.info.exitMessage = farewell;
        EndSession(session);
    };
}

}  // namespace

void StartUp(Session& session, std::string_view commandTail) {
    session.info.localMode = AsksForLocalMode(commandTail);
    if (!session.host.files.FindOrdinaryFile(kConfigFileName)) {
        StopAtOnce(session, kMissingConfig);
    }
    CallerColours colours;
    ReadConfig(session.host.files, session.info, colours);
    LoadSession(session);
    Screens& screens = session.terminal.screens;
    screens.UseCodes(BuildTermCodes(session.info.ansi, colours));
    LogTheStart(session);
    session.users.OpenUsersFile(session.host.files, session.info.mainDir);
    screens.StartOnNewRows();
}

int RunDoor(std::string_view commandTail, platform::Platform& host) {
    Session session(host);
    return RunDoor(commandTail, session);
}

int RunDoor(std::string_view commandTail, Session& session) {
    OpenTheLog(session);
    RunToTheEnd(session, [&session, commandTail] {
        StartUp(session, commandTail);
        PromptLoop(
            {session.info, session.terminal, session.users, session.log, session.host.clock});
    });
    return 0;
}

void RunToTheEnd(Session& session, std::function<void()> step) {
    std::function<void()> next = std::move(step);
    // Every end, even one met on the way out, unwinds to here and is routed to its way out; the
    // first reason found is the one the log gives.
    auto endedBy = [&session](std::string how) {
        if (session.endedBy.empty()) {
            session.endedBy = std::move(how);
        }
    };
    for (;;) {
        try {
            next();
        } catch (const ProgramEnd&) {
            session.log.End(session.endedBy.empty() ? "stopped" : session.endedBy);
            return;
        } catch (const CallEnds& end) {
            endedBy(EndReasonText(end.reason));
            next = EndWithFarewell(session, end.farewell);
        } catch (const CarrierLost&) {  // the carrier-lost handler
            endedBy("carrier lost");
            next = [&session] { CloseAndExit(session); };
        } catch (const platform::TerminationRequested&) {
            endedBy("signal");
            next = [&session] { CloseAndExit(session); };
        } catch (const std::exception& failure) {
            endedBy(std::string("error: ") + failure.what());
            next = [&session] { EndAfterFailure(session); };
        } catch (...) {
            endedBy("error");
            next = [&session] { EndAfterFailure(session); };
        }
    }
}

}  // namespace quivex
