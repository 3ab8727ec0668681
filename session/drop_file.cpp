#include "session/drop_file.h"

#include "text/text_reads.h"
#include "text/upper_case.h"

namespace quivex {
namespace {

std::int16_t Number16(TextReader& file) {
    return static_cast<std::int16_t>(file.ReadNumberField(NumberWidth::k16));
}

void SkipLines(TextReader& file, int count) {
    for (int i = 0; i < count; ++i) {
        file.ReadLine();
    }
}

}  // namespace

void ReadDropFile(platform::FileServices& files, SessionInfo& session) {
    TextReader file(files.OpenForReading(session.dropDir + kDropFileName));
    SkipLines(file, 3);
    session.securityLevel = Number16(file);
    session.secSearchAllowed = session.securityLevel >= session.secSearchLevel;
    SkipLines(file, 1);
    session.ansi = UpperCased(file.ReadLine()) == "Y";
    session.minutesLeft = Number16(file);
    SkipLines(file, 4);
    session.commPort = Number16(file);
    session.baudRate = file.ReadNumberField(NumberWidth::k32);
    session.remote = session.baudRate != 0;
    session.localMode = !session.remote;
    const std::int32_t connectRate = file.ReadNumberField(NumberWidth::k32);
    if (connectRate != 0) {
        session.baudRate = connectRate;
    }
    session.flowControl = file.ReadLine() == "Y" ? 2 : 0;
    SkipLines(file, 1);
    session.boardName = file.ReadLine();
    SkipLines(file, 1);
}

}  // namespace quivex
