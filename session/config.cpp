/*
 * Reads the door's settings in one forward pass, so the order of the reads is the file's format.
 * The two directories and the search level are read unconditionally; the port group and the
 * colours are read only if the file goes on.
 */
#include "session/config.h"

#include "text/run_time_error.h"
#include "text/text_reads.h"
#include "text/upper_case.h"

namespace quivex {
namespace {

const CallerColours kDefaultColours = {
    .prompt = "\x1b[37m", .help = "\x1b[32m", .listing = "\x1b[36m", .farewell = "\x1b[35m"};

// "C:\BBS" becomes "C:\BBS\" and an empty field becomes "\", so a file name can be appended
// directly, as FindDropFile does.
std::string DirectoryField(TextReader& file) {
    std::string directory = file.ReadTextField();
    if (directory.empty() || directory.back() != '\\') {
        directory += '\\';
    }
    return directory;
}

void ReadPortGroup(TextReader& file, Config& config) {
    config.useFossil = UpperCased(file.ReadTextField()) == "Y";
    config.portAddress = static_cast<std::int16_t>(file.ReadNumberField(NumberWidth::k16));
    config.portIrq =
        static_cast<std::int16_t>(FieldValue(ScanNumber(file.ReadTextField()), NumberWidth::k16));
}

void ReadFields(TextReader& file, Config& config) {
    config.mainDir = DirectoryField(file);
    config.dropDir = DirectoryField(file);
    config.secSearchLevel = static_cast<std::int16_t>(file.ReadNumberField(NumberWidth::k16));
    if (!file.AtEndOfFile()) {
        ReadPortGroup(file, config);
    }
    // The defaults come as a set: once the file goes on past the port group, all four colours are
    // read from it.
    if (file.AtEndOfFile()) {
        config.colours = kDefaultColours;
        return;
    }
    CallerColours& colours = config.colours;
    for (std::string* colour :
         {&colours.prompt, &colours.help, &colours.listing, &colours.farewell}) {
        *colour = file.ReadTextField();
    }
}

}  // namespace

Config ReadConfig(platform::FileServices& files) {
    TextReader file(files.OpenForReading(kConfigFileName));
    Config config;
    Naming(kConfigFileName, [&] { ReadFields(file, config); });
    return config;
}

}  // namespace quivex
