#include "session/door.h"

#include <functional>

#include "platform/termination.h"
#include "search/prompt_loop.h"
#include "search/scan_and_list.h"
#include "search/users_file.h"
#include "session/config.h"
#include "session/drop_file.h"
#include "session/early_stop.h"
#include "session/host.h"
#include "session/session_end.h"
#include "session/session_state.h"
#include "session/upper_case.h"
#include "terminal/caller_input.h"
#include "terminal/caller_link.h"
#include "terminal/local_input.h"
#include "terminal/term_output.h"

namespace quivex {
namespace {

constexpr char kMissingConfig[] = "I can not find the QUIVEX.CFG, Configuration file!";

void ResetSharedState() {
    sessionInfo = SessionInfo{};
    termCodes = TermCodes{};
    pageLineCounter = 0;
    CloseUsersFile();
    ResetCallerLink();
    ResetSessionEnd();
    ResetLocalInput();
    ResetCallerInput();
}

bool AsksForLocalMode(std::string_view commandTail) {
    return UpperCased(commandTail).find("/L") != std::string::npos;
}

void StartUp(std::string_view commandTail) {
    sessionInfo.localMode = AsksForLocalMode(commandTail);
    if (!Host().files.FindOrdinaryFile(kConfigFileName)) {
        StopAtOnce(kMissingConfig);
    }
    ReadConfig();
    LoadSession();
    OpenUsersFile(sessionInfo.mainDir);
    BuildTermCodes();
}

}  // namespace

void StopAtOnce(std::string_view message) {
    ShowLocalLine(message);
    throw ProgramEnd{};
}

int RunDoor(std::string_view commandTail, platform::Platform& host) {
    ResetSharedState();
    HostBinding binding(host);
    std::function<void()> next = [commandTail] {
        StartUp(commandTail);
        PromptLoop();
    };
    // Every failure, even one met on the way out, unwinds to here and is routed to its end.
    for (;;) {
        try {
            next();
        } catch (const ProgramEnd&) {
            break;
        } catch (const platform::TerminationRequested&) {
            next = CloseAndExit;
        } catch (...) {
            next = EndAfterFailure;
        }
    }
    return 0;
}

}  // namespace quivex
