/*
 * Maps drop file names to kinds and kinds back to names for messages. DropFileKindOf cuts the path
 * to its last part and puts it in upper case before comparing; the DORINFO tests accept capitals
 * only and depend on that.
 */
#include "session/drop_file_kind.h"

#include <string>

#include "text/upper_case.h"

namespace quivex {
namespace {

constexpr std::string_view kDorinfoStart = "DORINFO";
constexpr std::string_view kDorinfoEnd = ".DEF";

bool IsDigitOrCapital(char c) {
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z');
}

bool IsHexDigit(char c) {
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F');
}

// The node mark between "DORINFO" and ".DEF": one digit or letter (1-9, 0 for node 10, A on for
// the nodes after it), or two hex digits for a node past 15 written in hex.
bool IsDorinfoNodeMark(std::string_view mark) {
    return (mark.size() == 1 && IsDigitOrCapital(mark[0])) ||
           (mark.size() == 2 && IsHexDigit(mark[0]) && IsHexDigit(mark[1]));
}

// The name must be longer than 7 + 4 characters, which leaves at least one for the mark.
// "DORINFO1.DEF" has the mark "1" and "DORINFO1F.DEF" the mark "1F"; "DORINFO.DEF" has none and
// "DORINFO1G.DEF" fails the hex test.
bool IsDorinfoName(std::string_view name) {
    return name.size() > kDorinfoStart.size() + kDorinfoEnd.size() &&
           name.starts_with(kDorinfoStart) && name.ends_with(kDorinfoEnd) &&
           IsDorinfoNodeMark(name.substr(kDorinfoStart.size(),
                                         name.size() - kDorinfoStart.size() - kDorinfoEnd.size()));
}

}  // namespace

std::optional<DropFileKind> DropFileKindOf(std::string_view path) {
    // With no separator find_last_of returns npos, and npos + 1 wraps to 0, so a bare name is kept
    // whole.
    const std::string name = UpperCased(path.substr(path.find_last_of("/\\") + 1));
    if (name == "TRIBBS.SYS") {
        return DropFileKind::kTribbsSys;
    }
    if (name == "DOOR32.SYS") {
        return DropFileKind::kDoor32Sys;
    }
    if (name == "DOOR.SYS") {
        return DropFileKind::kDoorSys;
    }
    if (name == "CHAIN.TXT") {
        return DropFileKind::kChainTxt;
    }
    if (IsDorinfoName(name)) {
        return DropFileKind::kDorinfoDef;
    }
    return std::nullopt;
}

std::string_view DropFileKindName(DropFileKind kind) {
    switch (kind) {
        case DropFileKind::kTribbsSys:
            return "TRIBBS.SYS";
        case DropFileKind::kDoor32Sys:
            return "DOOR32.SYS";
        case DropFileKind::kDoorSys:
            return "DOOR.SYS";
        case DropFileKind::kDorinfoDef:
            return "DORINFOn.DEF";
        case DropFileKind::kChainTxt:
            return "CHAIN.TXT";
    }
    // Reached only by a value outside the enumerators, since each of them returns above.
    return "drop file";
}

}  // namespace quivex
