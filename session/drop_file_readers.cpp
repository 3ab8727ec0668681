#include "session/drop_file_readers.h"

#include "session/drop_file_lines.h"
#include "text/upper_case.h"

namespace quivex {
namespace {

constexpr std::int16_t kHardwareFlowControl = 2;

// The lines each reader looks at, from the first to the last one it may use.
constexpr int kDoor32SysLines = 11;
constexpr int kDoorSysLines = 36;
constexpr int kDorinfoDefLines = 12;
constexpr int kChainTxtLines = 22;

// A board's software name with its version right after it ("WWIV 5.9.0").
bool StartsWithVersion(std::string_view line, std::string_view software) {
    return line.size() > software.size() && line.starts_with(software) &&
           line[software.size()] >= '0' && line[software.size()] <= '9';
}

// WWIV writes the time left on DOOR32.SYS line 9 in seconds.
bool IsWwiv(std::string_view door32Line4) {
    return StartsWithVersion(door32Line4, "WWIV ");
}

// Whether DOOR32.SYS line 4 names the board's software rather than the board itself.
bool IsSynchronet(std::string_view door32Line4) {
    return door32Line4.starts_with("Synchronet BBS for ");
}

bool IsSoftwareName(std::string_view door32Line4) {
    return IsSynchronet(door32Line4) || IsWwiv(door32Line4) ||
           StartsWithVersion(door32Line4, "Mystic ");
}

// A DORINFO caller's name, split over two lines at its first blank. A second line that repeats
// the first is one board's mistake, not the caller's surname.
std::string DorinfoName(const std::string& first, const std::string& rest) {
    if (rest.empty() || rest == first) {
        return first;
    }
    return first + " " + rest;
}

SessionValues ReadTribbsSys(TextReader& file) {
    DropFileFields lines(DropFileKind::kTribbsSys, file);
    SessionValues values;
    lines.Skip(1);
    values.callerName = Trimmed(lines.Line());
    lines.Skip(1);
    values.securityLevel = static_cast<std::int16_t>(lines.NumberField(NumberWidth::k16));
    lines.Skip(1);
    values.ansi = UpperCased(lines.Line()) == "Y";
    values.minutesLeft = static_cast<std::int16_t>(lines.NumberField(NumberWidth::k16));
    lines.Skip(3);
    values.node = NodeNumber(lines.Line());
    values.commPort = static_cast<std::int16_t>(lines.NumberField(NumberWidth::k16));
    const std::int32_t lineRate = lines.NumberField(NumberWidth::k32);
    const std::int32_t connectRate = lines.NumberField(NumberWidth::k32);
    values.remote = lineRate != 0;  // the connect rate never decides it
    values.baudRate = connectRate != 0 ? connectRate : lineRate;
    values.flowControl = lines.Line() == "Y" ? kHardwareFlowControl : 0;
    lines.Skip(1);
    values.boardName = lines.Line();  // as written, blanks and all
    lines.Skip(1);
    values.callerAlias = Trimmed(lines.LineIfAny());  // Synchronet's chat handle
    return values;
}

SessionValues ReadDoor32Sys(TextReader& file) {
    const DropFileLines lines(DropFileKind::kDoor32Sys, file, kDoor32SysLines);
    SessionValues values;
    values.door32CommType =
        static_cast<std::int16_t>(lines.OneOf(1, {{"0", 0}, {"1", 1}, {"2", 2}}));
    values.door32Handle = lines.Number(2, NumberWidth::k32);
    values.baudRate = lines.Number(3, NumberWidth::k32);
    const std::string& software = lines.Text(4);
    if (!IsSoftwareName(software)) {
        values.boardName = software;
    }
    values.callerName = lines.Text(6);
    values.callerAlias = lines.Text(7);
    values.securityLevel = lines.Number16(8);
    values.minutesLeft = IsWwiv(software) ? lines.SecondsAsMinutes(9) : lines.Number16(9);
    if (IsWwiv(software)) {
        values.secondsLeft = lines.Number(9, NumberWidth::k32);
    }
    // Synchronet speaks telnet with the caller itself and relays the bare bytes on its socket.
    values.boardSpeaksTelnet = IsSynchronet(software);
    values.ansi = lines.OneOf(10, {{"0", 0}, {"1", 1}, {"ASCII", 0}, {"ANSI", 1}}) == 1;
    values.node = NodeNumber(lines.Text(11));
    // Comm type 0 with handle 0 is the local caller of the boards that write it; Synchronet and
    // WWIV write type 0 for a remote caller too, with handle -1 or the caller's socket.
    const bool localHandle = values.door32CommType == 0 && values.door32Handle == 0;
    values.remote = values.baudRate != 0 && !localHandle;
    values.commPort = values.remote ? 1 : 0;  // the one line the board hands over
    return values;
}

SessionValues ReadDoorSys(TextReader& file) {
    const DropFileLines lines(DropFileKind::kDoorSys, file, kDoorSysLines);
    SessionValues values;
    values.commPort = lines.ComPort(1);
    values.baudRate = lines.Number(2, NumberWidth::k32);
    values.node = NodeNumber(lines.Text(4));
    values.callerName = lines.Text(10);
    values.securityLevel = lines.Number16(15);
    values.minutesLeft = lines.Number16(19);
    // "7E" is a caller whose terminal takes 7-bit text only: plain text is safe there.
    values.ansi = lines.OneOf(20, {{"GR", 1}, {"NG", 0}, {"7E", 0}}) == 1;
    values.callerAlias =
        lines.TextIfAny(36);  // Maximus NG ends before it; the GAP form leaves it empty
    values.remote = values.commPort != 0 && values.baudRate != 0;
    return values;
}

SessionValues ReadDorinfoDef(TextReader& file) {
    const DropFileLines lines(DropFileKind::kDorinfoDef, file, kDorinfoDefLines);
    SessionValues values;
    values.boardName = lines.Text(1);
    values.commPort = lines.ComPort(4);
    values.baudRate = lines.LeadingNumber(5, NumberWidth::k32);
    values.callerName = DorinfoName(lines.Text(7), lines.Text(8));
    values.ansi = lines.OneOf(10, {{"0", 0}, {"1", 1}, {"2", 1}}) == 1;
    values.securityLevel = lines.Number16(11);
    values.minutesLeft = lines.Number16(12);
    values.remote = values.commPort != 0 && values.baudRate != 0;
    return values;
}

SessionValues ReadChainTxt(TextReader& file) {
    const DropFileLines lines(DropFileKind::kChainTxt, file, kChainTxtLines);
    SessionValues values;
    values.callerAlias = lines.Text(2);
    values.callerName = lines.Text(3);
    values.securityLevel = lines.Number16(11);
    values.ansi = lines.OneOf(14, {{"0", 0}, {"1", 1}}) == 1;
    const bool remoteLine = lines.OneOf(15, {{"0", 0}, {"1", 1}}) == 1;
    values.minutesLeft = lines.SecondsAsMinutes(16);
    values.secondsLeft = lines.Number(16, NumberWidth::k32);
    values.baudRate = lines.Is(20, "KB") ? 0 : lines.Number(20, NumberWidth::k32);
    values.commPort = lines.Number16(21);
    values.boardName = lines.Text(22);
    values.remote = remoteLine && values.baudRate != 0;
    return values;
}

}  // namespace

SessionValues ReadDropFileValues(DropFileKind kind, TextReader& file) {
    switch (kind) {
        case DropFileKind::kTribbsSys:
            return ReadTribbsSys(file);
        case DropFileKind::kDoor32Sys:
            return ReadDoor32Sys(file);
        case DropFileKind::kDoorSys:
            return ReadDoorSys(file);
        case DropFileKind::kDorinfoDef:
            return ReadDorinfoDef(file);
        case DropFileKind::kChainTxt:
            return ReadChainTxt(file);
    }
    return {};
}

SessionValues ReadDropFileValues(DropFileKind kind, std::string_view text) {
    TextReader file = TextReader::OverText(text);
    return ReadDropFileValues(kind, file);
}

}  // namespace quivex
