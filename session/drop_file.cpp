#include "session/drop_file.h"

#include "session/drop_file_readers.h"
#include "session/early_stop.h"
#include "session/host.h"
#include "session/session_state.h"
#include "session/text_reads.h"
#include "terminal/caller_link.h"

namespace quivex {
namespace {

constexpr std::int16_t kLocalMinutes = 32000;

void SetCallerValues(const SessionValues& values) {
    sessionInfo.securityLevel = values.securityLevel;
    sessionInfo.secSearchAllowed = values.securityLevel >= sessionInfo.secSearchLevel;
    sessionInfo.ansi = values.ansi;
    sessionInfo.minutesLeft = values.minutesLeft;
    sessionInfo.commPort = values.commPort;
    sessionInfo.baudRate = values.baudRate;
    sessionInfo.remote = values.remote;
    sessionInfo.localMode = !values.remote;
    sessionInfo.flowControl = values.flowControl;
    sessionInfo.boardName = values.boardName.value_or("");
}

void SetLocalDefaults() {
    sessionInfo.minutesLeft = kLocalMinutes;
    sessionInfo.startTime = ClockSeconds();
    sessionInfo.secSearchAllowed = true;
    sessionInfo.ansi = true;
}

std::string DropFilePath() {
    return sessionInfo.dropDir + kDropFileName;
}

}  // namespace

void ReadDropFile() {
    TextReader file(Host().files.OpenForReading(DropFilePath()));
    SetCallerValues(ReadDropFileValues(DropFileKind::kTribbsSys, file));
}

void LoadSession() {
    if (sessionInfo.localMode) {
        SetLocalDefaults();
        return;
    }
    if (!Host().files.FindOrdinaryFile(DropFilePath())) {
        StopAtOnce("I can't find the TRIBBS.SYS drop file!");
    }
    ReadDropFile();
    sessionInfo.startTime = ClockSeconds();
    if (sessionInfo.remote) {
        OpenCallerLink();
    }
}

}  // namespace quivex
