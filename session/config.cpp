#include "session/config.h"

#include "text/run_time_error.h"
#include "text/text_reads.h"
#include "text/upper_case.h"

namespace quivex {
namespace {

const CallerColours kDefaultColours = {
    .prompt = "\x1b[37m", .help = "\x1b[32m", .listing = "\x1b[36m", .farewell = "\x1b[35m"};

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

void ReadFields(TextReader& file, SessionInfo& session, CallerColours& colours) {
    session.mainDir = DirectoryField(file);
    session.dropDir = DirectoryField(file);
    session.secSearchLevel = static_cast<std::int16_t>(file.ReadNumberField(NumberWidth::k16));
    if (!file.AtEndOfFile()) {
        ReadPortGroup(file, session);
    }
    if (file.AtEndOfFile()) {
        colours = kDefaultColours;
        return;
    }
    for (std::string* colour :
         {&colours.prompt, &colours.help, &colours.listing, &colours.farewell}) {
        *colour = file.ReadTextField();
    }
}

}  // namespace

void ReadConfig(platform::FileServices& files, SessionInfo& session, CallerColours& colours) {
    TextReader file(files.OpenForReading(kConfigFileName));
    Naming(kConfigFileName, [&] { ReadFields(file, session, colours); });
}

}  // namespace quivex
