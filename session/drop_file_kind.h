#pragma once

#include <array>
#include <optional>
#include <string_view>

namespace quivex {

// The drop files today's boards write for a door.
enum class DropFileKind { kTribbsSys, kDoor32Sys, kDoorSys, kDorinfoDef, kChainTxt };

// The files a drop directory is searched for, the first one found taken.
inline constexpr std::array<std::string_view, 5> kDropFileSearchOrder = {
    "TRIBBS.SYS", "DOOR32.SYS", "DOOR.SYS", "DORINFO1.DEF", "CHAIN.TXT"};

// The kind of drop file a file name (or a path's last part) names, in any case; none for others.
std::optional<DropFileKind> DropFileKindOf(std::string_view path);

// The kind as sysops write it ("DORINFOn.DEF" for every node's DORINFO file).
std::string_view DropFileKindName(DropFileKind kind);

}  // namespace quivex
