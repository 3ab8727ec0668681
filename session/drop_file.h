#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/environment.h"
#include "platform/file_services.h"
#include "session/drop_file_kind.h"
#include "state/session_info.h"

namespace quivex {

// A drop file found for the session.
struct DropFile {
    std::string path;
    DropFileKind kind;
    std::vector<std::string> passedOver{};  // the other files of the search in its folder
};

// QUIVEX_DROPFILE when it is set (its kind told by its name), otherwise the newest of the files
// of the search order in the drop-file folder, found without regard to case; of files written at
// the same time, the first in the order. A board leaves an earlier call's files of other kinds
// in a node's folder, but writes the one for this call afresh. Nothing when there is none, or
// QUIVEX_DROPFILE names no file of a known kind.
std::optional<DropFile> FindDropFile(platform::FileServices& files,
                                     platform::Environment& environment,
                                     const std::string& dropDir);

// The text of the early stop when no drop file is found.
std::string MissingDropFileText(platform::Environment& environment);
// The line that tells the sysop alone which folder that stop searched; none when QUIVEX_DROPFILE
// named the file.
std::string SearchedFolderNote(platform::FileServices& files, platform::Environment& environment,
                               const std::string& dropDir);

// QUIVEX_BOARD, when set, as the session's board name, for the farewells.
void TakeBoardVariable(platform::Environment& environment, SessionInfo& session);

// The caller's values from the drop file into the session, security searches allowed from
// secSearchLevel on; QUIVEX_BOARD, when set, is the board's name whatever the file says.
void ReadDropFile(platform::FileServices& files, platform::Environment& environment,
                  const DropFile& dropFile, std::int16_t secSearchLevel, SessionInfo& session);

}  // namespace quivex
