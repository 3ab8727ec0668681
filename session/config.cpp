#include "session/config.h"

#include "session/host.h"
#include "session/session_state.h"
#include "session/text_reads.h"
#include "session/upper_case.h"

namespace quivex {
namespace {

constexpr const char* kDefaultColours[] = {"\x1b[37m", "\x1b[32m", "\x1b[36m", "\x1b[35m"};

std::string DirectoryField(TextReader& file) {
    std::string directory = file.ReadTextField();
    if (directory.empty() || directory.back() != '\\') {
        directory += '\\';
    }
    return directory;
}

void ReadPortGroup(TextReader& file) {
    sessionInfo.useFossil = UpperCased(file.ReadTextField()) == "Y";
    sessionInfo.portAddress = static_cast<std::int16_t>(file.ReadNumberField(NumberWidth::k16));
    sessionInfo.portIrq =
        static_cast<std::int16_t>(FieldValue(ScanNumber(file.ReadTextField()), NumberWidth::k16));
}

}  // namespace

void ReadConfig() {
    TextReader file(Host().files.OpenForReading(kConfigFileName));
    sessionInfo.mainDir = DirectoryField(file);
    sessionInfo.dropDir = DirectoryField(file);
    sessionInfo.secSearchLevel = static_cast<std::int16_t>(file.ReadNumberField(NumberWidth::k16));
    if (!file.AtEndOfFile()) {
        ReadPortGroup(file);
    }
    const bool coloursGiven = !file.AtEndOfFile();
    for (int entry = 1; entry <= 4; ++entry) {
        termCodes[entry] = coloursGiven ? file.ReadTextField() : kDefaultColours[entry - 1];
    }
}

}  // namespace quivex
