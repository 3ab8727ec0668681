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
    const bool coloursGiven = !file.AtEndOfFile();
    for (std::size_t entry = 0; entry < config.colours.size(); ++entry) {
        config.colours[entry] = coloursGiven ? file.ReadTextField() : kDefaultColours[entry];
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
