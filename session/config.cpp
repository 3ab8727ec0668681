#include "session/config.h"

#include "text/run_time_error.h"
#include "text/text_reads.h"
#include "text/upper_case.h"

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

void ReadPortGroup(TextReader& file, SessionInfo& session) {
    session.useFossil = UpperCased(file.ReadTextField()) == "Y";
    session.portAddress = static_cast<std::int16_t>(file.ReadNumberField(NumberWidth::k16));
    session.portIrq =
        static_cast<std::int16_t>(FieldValue(ScanNumber(file.ReadTextField()), NumberWidth::k16));
}

void ReadFields(TextReader& file, SessionInfo& session, TermCodes& codes) {
    session.mainDir = DirectoryField(file);
    session.dropDir = DirectoryField(file);
    session.secSearchLevel = static_cast<std::int16_t>(file.ReadNumberField(NumberWidth::k16));
    if (!file.AtEndOfFile()) {
        ReadPortGroup(file, session);
    }
    const bool coloursGiven = !file.AtEndOfFile();
    for (int entry = 1; entry <= 4; ++entry) {
        codes[entry] = coloursGiven ? file.ReadTextField() : kDefaultColours[entry - 1];
    }
}

}  // namespace

void ReadConfig(platform::FileServices& files, SessionInfo& session, TermCodes& codes) {
    TextReader file(files.OpenForReading(kConfigFileName));
    Naming(kConfigFileName, [&] { ReadFields(file, session, codes); });
}

}  // namespace quivex
