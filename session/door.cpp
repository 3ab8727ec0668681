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
CallEnd StopAtOnce(std::string message, std::string sysopNote = {}) {
    return {EndReason::kStopped, std::move(message), std::move(sysopNote)};
}

bool AsksForLocalMode(std::string_view commandTail) {
    return UpperCased(commandTail).find("/L") != std::string::npos;
}

void SetLocalDefaults(SessionInfo& info, platform::Clock& clock) {
    info.clock = {.startTime = platform::ClockSeconds(clock),
                  .minutesLeft = kLocalMinutes,
                  .secondsLeft = std::nullopt};
    info.secSearchAllowed = true;
    info.style.ansi = true;
}

// QUIVEX_TELNET=on or off; otherwise off where the board speaks telnet with the caller itself,
// and left to the kind of line everywhere else.
std::optional<platform::Telnet> TelnetSetting(const SessionValues& caller,
                                              platform::Environment& environment) {
    const std::optional<std::string> setting = environment.Variable("QUIVEX_TELNET");
    if (setting && UpperCased(*setting) == "ON") {
        return platform::Telnet::kOn;
    }
    if ((setting && UpperCased(*setting) == "OFF") || caller.boardSpeaksTelnet) {
        return platform::Telnet::kOff;
    }
    return std::nullopt;
}

// QUIVEX_CHARSET=utf-8: the caller's terminal reads UTF-8; auto: an ANSI caller's terminal is
// asked; anything else (cp437 by default): the bytes go as they are.
bool CallerReadsUtf8(Session& session) {
    const std::optional<std::string> setting = session.host.environment.Variable("QUIVEX_CHARSET");
    const std::string charset = setting ? UpperCased(*setting) : "";
    const CallerStyle& style = session.info.style;
    if (!style.remote) {
        return false;
    }
    if (charset == "UTF-8" || charset == "UTF8") {
        return true;
    }
    return charset == "AUTO" && style.ansi && session.terminal.callerInput.TerminalReadsUtf8();
}

// The line at the drop file's port, or at the configured port address when there is one.
platform::LineRequest RequestOf(const Config& config, const SessionValues& caller,
                                platform::Environment& environment) {
    return {.port = config.portAddress != 0 ? config.portAddress : caller.commPort,
            .irq = config.portIrq,
            .baud = caller.baudRate,
            .flow = caller.flowControl == 2 ? platform::FlowControl::kRtsCts
                                            : platform::FlowControl::kNone,
            .driverMode = config.useFossil,
            .handedOver = caller.door32Handle,
            .telnet = TelnetSetting(caller, environment)};
}

// The caller's line, and with a configured port address only with its IRQ.
std::optional<CallEnd> OpenCallerLink(Session& session) {
    if (session.config.portAddress != 0 && session.config.portIrq == 0) {
        return CallEnd{EndReason::kLineRefused, {}};
    }
    session.terminal.OpenLine(
        RequestOf(session.config, session.info.caller, session.host.environment));
    return std::nullopt;
}

// The caller's values from the drop file or the local defaults, the session clock, the line.
std::optional<CallEnd> LoadSession(Session& session) {
    SessionInfo& info = session.info;
    platform::Environment& environment = session.host.environment;
    if (info.localMode) {
        SetLocalDefaults(info, session.host.clock);
        TakeBoardVariable(environment, info);
        return std::nullopt;
    }
    const std::optional<DropFile> dropFile =
        FindDropFile(session.host.files, environment, session.config.dropDir);
    if (!dropFile) {
        return StopAtOnce(
            MissingDropFileText(environment),
            SearchedFolderNote(session.host.files, environment, session.config.dropDir));
    }
    ReadDropFile(session.host.files, environment, *dropFile, session.config.secSearchLevel, info);
    info.clock.startTime = platform::ClockSeconds(session.host.clock);
    if (info.style.remote) {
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
    const SessionValues& caller = info.caller;
    session.log.Start(
        {.dropFile = info.dropFilePath,
         .kind = info.dropFileKind,
         .node = caller.node ? std::to_string(*caller.node) : "",
         .name = caller.callerName,
         .alias = caller.callerAlias,
         .level = caller.securityLevel,
         .minutesLeft = info.clock.minutesLeft,
         .ansi = info.style.ansi,
         .line = info.style.remote ? session.terminal.DescribeLine() : "the local keyboard"});
    if (!info.dropFilesPassedOver.empty()) {
        session.log.DropFileChoice(info.dropFilePath, info.dropFilesPassedOver);
    }
}

// Start-up and the prompt loop; how the call ended, a failure anywhere being the error exit.
CallEnd RunTheCall(Session& session, std::string_view commandTail) {
    try {
        if (std::optional<CallEnd> stop = StartUp(session, commandTail)) {
            return std::move(*stop);
        }
        return PromptLoop({session.info, session.terminal, session.users, session.log,
                           session.host.clock, session.host.workers});
    } catch (const std::exception& failure) {
        return {EndReason::kError, failure.what()};
    } catch (...) {
        return {EndReason::kError, {}};
    }
}

}  // namespace

std::optional<CallEnd> StartUp(Session& session, std::string_view commandTail) {
    session.info.localMode = AsksForLocalMode(commandTail);
    if (!session.host.files.FindAnyFile(kConfigFileName)) {
        return StopAtOnce(kMissingConfig);
    }
    session.config = ReadConfig(session.host.files);
    if (std::optional<CallEnd> stop = LoadSession(session)) {
        return stop;
    }
    Screens& screens = session.terminal.screens;
    screens.UseCodes(BuildTermCodes(session.info.style.ansi, session.config.colours));
    LogTheStart(session);
    session.users.OpenUsersFile(session.host.files, session.config.mainDir);
    screens.StartOnNewRows();
    if (CallerReadsUtf8(session)) {
        screens.CallerReadsUtf8();
    }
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
