#include "session/door.h"

#include <optional>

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
constexpr std::int16_t kLocalMinutes = 32000;

// The end of a run before anything is open: the message with a line end, nothing else.
CallEnd StopAtOnce(std::string message) {
    return {EndReason::kStopped, std::move(message)};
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
std::optional<CallEnd> OpenCallerLink(Session& session) {
    SessionInfo& info = session.info;
    if (info.portAddress != 0) {
        info.commPort = info.portAddress;
        if (info.portIrq == 0) {
            return CallEnd{EndReason::kLineRefused, {}};
        }
    }
    session.terminal.OpenLine(RequestOf(info, session.host.environment));
    return std::nullopt;
}

// The caller's values from the drop file or the local defaults, the session clock, the line.
std::optional<CallEnd> LoadSession(Session& session) {
    SessionInfo& info = session.info;
    if (info.localMode) {
        SetLocalDefaults(info, session.host.clock);
        return std::nullopt;
    }
    platform::Environment& environment = session.host.environment;
    const std::optional<DropFile> dropFile =
        FindDropFile(session.host.files, environment, info.dropDir);
    if (!dropFile) {
        return StopAtOnce(MissingDropFileText(environment));
    }
    ReadDropFile(session.host.files, environment, *dropFile, info);
    info.startTime = platform::ClockSeconds(session.host.clock);
    if (info.remote) {
        return OpenCallerLink(session);
    }
    return std::nullopt;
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
         .line = info.remote ? session.terminal.DescribeLine() : "the local keyboard"});
}

// Start-up and the prompt loop; how the call ended, a failure anywhere being the error exit.
CallEnd RunTheCall(Session& session, std::string_view commandTail) {
    try {
        if (std::optional<CallEnd> stop = StartUp(session, commandTail)) {
            return std::move(*stop);
        }
        return PromptLoop(
            {session.info, session.terminal, session.users, session.log, session.host.clock});
    } catch (const std::exception& failure) {
        return {EndReason::kError, failure.what()};
    } catch (...) {
        return {EndReason::kError, {}};
    }
}

}  // namespace

std::optional<CallEnd> StartUp(Session& session, std::string_view commandTail) {
    session.info.localMode = AsksForLocalMode(commandTail);
    if (!session.host.files.FindOrdinaryFile(kConfigFileName)) {
        return StopAtOnce(kMissingConfig);
    }
    ReadConfig(session.host.files, session.info, session.terminal.screens.Codes());
    if (std::optional<CallEnd> stop = LoadSession(session)) {
        return stop;
    }
    LogTheStart(session);
    session.users.OpenUsersFile(session.host.files, session.info.mainDir);
    session.terminal.screens.BuildTermCodes();
    return std::nullopt;
}

int RunDoor(std::string_view commandTail, platform::Platform& host) {
    Session session(host);
    return RunDoor(commandTail, session);
}

int RunDoor(std::string_view commandTail, Session& session) {
    OpenTheLog(session);
    EndCall(session, RunTheCall(session, commandTail));
    return 0;
}

}  // namespace quivex
