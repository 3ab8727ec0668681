#include "session/drop_file.h"

#include "session/early_stop.h"
#include "session/host.h"
#include "session/session_state.h"
#include "session/text_reads.h"
#include "session/upper_case.h"
#include "terminal/caller_link.h"

namespace quivex {
namespace {

constexpr std::int16_t kLocalMinutes = 32000;

std::int16_t Number16(TextReader& file) {
    return static_cast<std::int16_t>(file.ReadNumberField(NumberWidth::k16));
}

void SkipLines(TextReader& file, int count) {
    for (int i = 0; i < count; ++i) {
        file.ReadLine();
    }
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
    SkipLines(file, 3);
    sessionInfo.securityLevel = Number16(file);
    sessionInfo.secSearchAllowed = sessionInfo.securityLevel >= sessionInfo.secSearchLevel;
    SkipLines(file, 1);
    sessionInfo.ansi = UpperCased(file.ReadLine()) == "Y";
    sessionInfo.minutesLeft = Number16(file);
    SkipLines(file, 4);
    sessionInfo.commPort = Number16(file);
    sessionInfo.baudRate = file.ReadNumberField(NumberWidth::k32);
    sessionInfo.remote = sessionInfo.baudRate != 0;
    sessionInfo.localMode = !sessionInfo.remote;
    const std::int32_t connectRate = file.ReadNumberField(NumberWidth::k32);
    if (connectRate != 0) {
        sessionInfo.baudRate = connectRate;
    }
    sessionInfo.flowControl = file.ReadLine() == "Y" ? 2 : 0;
    SkipLines(file, 1);
    sessionInfo.boardName = file.ReadLine();
    SkipLines(file, 1);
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
